// The real program's window on a private X server: --window WxH opens a window of that size,
// titled embertrail, that the scene and the TUIO mapping fill; full screen keeps its empty
// title; and either way frames are drawn into the alpha and depth bits the display mode asks for.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "probe.h"
#include "disc_checks.h"
#include "xsession.h"

using xsession::lineRed;
using xsession::orange;
using xsession::Probe;
using xsession::ProgramRun;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

using Clock = std::chrono::steady_clock;

const int width = 640;
const int height = 480;
// How far a particle may have wandered by the time of a capture. A slow machine draws fewer
// frames in the meantime, so it only ever stays closer.
const int wander = 60;

std::vector<std::string> windowed() { return {EMBERTRAIL_BINARY, "--window", "640x480"}; }

// The program's top-level window, by its class, once it is mapped; "" if none comes. Its
// title cannot tell it (full screen has none), nor its process (freeglut sets no _NET_WM_PID).
std::string windowOf(const XvfbSession& session) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    std::string id;
    while (Clock::now() < deadline) {
        std::istringstream ids(session.output("xdotool search --onlyvisible --class embertrail"));
        if (ids >> id) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

// The number after label in lines such as "alpha 8"; -1 when there is none.
int valueOf(const std::vector<std::string>& lines, const std::string& label) {
    for (const std::string& line : lines) {
        if (line.rfind(label + " ", 0) == 0) return std::stoi(line.substr(label.size() + 1));
    }
    return -1;
}

class WindowedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.waitForPixel(width / 2, height / 2, orange, 20))
            << program.standardError();
        window = windowOf(session);
        ASSERT_FALSE(window.empty()) << "no window";
    }

    XvfbSession session;
    ProgramRun program{session, windowed()};
    std::string window;
};

TEST_F(WindowedProgram, IsTitledAndAsLargeAsAskedAndTheSceneFillsItAtThatSize) {
    // With no window manager the window sits in the top-left corner of the 1024 × 768 screen.
    EXPECT_NE(session.output("xwininfo -id " + window).find("-geometry 640x480+0+0\n"),
              std::string::npos)
        << session.output("xwininfo -id " + window);
    EXPECT_EQ(session.output("xprop -id " + window + " WM_NAME"),
              "WM_NAME(STRING) = \"embertrail\"\n");

    // Orange and the status line's red fill the window, and nothing outside it.
    const Screenshot shot = session.capture();
    EXPECT_EQ(shot.count(orange, 0, 0, width, height) + shot.count(lineRed, 0, 0, width, height),
              width * height);
    EXPECT_EQ(shot.count(orange, 0, 0, shot.width, shot.height),
              shot.count(orange, 0, 0, width, height))
        << "orange outside the window";

    // The status line, at the top of the window as in full screen: drawn at another size, it
    // would lie elsewhere, or off the window. "listening for osc messages on port12345" from
    // x = 10, "mouse: 0.0000 0.0000" from 430, both on the baseline y = 20.
    EXPECT_GT(shot.count(lineRed, 10, 9, 10 + 39 * 8, 23), 300);
    EXPECT_GT(shot.count(lineRed, 430, 9, 430 + 20 * 8, 23), 150);
    EXPECT_EQ(shot.count(lineRed, 0, 0, width, height),
              shot.count(lineRed, 10, 9, 10 + 39 * 8, 23) +
                  shot.count(lineRed, 430, 9, 430 + 20 * 8, 23));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(WindowedProgram, ATuioCursorLandsAtItsFractionsOfTheWindow) {
    ASSERT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 1 0.25 0.75 0 0 0"),
              0);
    ASSERT_TRUE(program.waitForOutput("1 0.25 0.75\n", 20)) << program.standardOutput();

    // 0.25 and 0.75 of 640 × 480; at 1024 × 768 they would be 256, 576.
    const int x = 160, y = 360;
    expectDiscsOnlyNear(session, x, y, wander);
}

// The display mode asks for double buffering, alpha and depth; the frame buffer of the first
// frame, read in the program by the probe, has them. Full screen keeps the empty title.
TEST(ProgramWindow, EitherModeHasItsTitleAndTheFrameBufferItsDisplayModeAsksFor) {
    const struct {
        const char* mode;
        std::vector<std::string> command;
        const char* title;
    } modes[] = {
        // xprop writes an empty title as nothing at all.
        {"full screen", {EMBERTRAIL_BINARY}, "WM_NAME(STRING) = \n"},
        {"windowed", windowed(), "WM_NAME(STRING) = \"embertrail\"\n"},
    };
    XvfbSession session;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mode);
        Probe probe;
        ProgramRun program(session, mode.command);
        probe.restoreEnvironment();
        const std::string window = windowOf(session);
        ASSERT_FALSE(window.empty()) << "no window: " << program.standardError();
        EXPECT_EQ(session.output("xprop -id " + window + " WM_NAME"), mode.title);

        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (probe.report("frame-buffer").size() < 3 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::vector<std::string> bits = probe.report("frame-buffer");
        ASSERT_EQ(bits.size(), 3u) << "no frame was drawn: " << program.standardError();
        EXPECT_GT(valueOf(bits, "alpha"), 0);
        EXPECT_GT(valueOf(bits, "depth"), 0);
        EXPECT_EQ(valueOf(bits, "double"), 1);
    }
}

}  // namespace

namespace {

// Three monitors side by side on one X screen, as RandR lists them, and the screen's own after
// them: 0 to 2 of 1024 × 768, then 3, the whole screen.
class ThreeMonitors : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* monitor : {"left 1024/270x768/203+0+0", "middle 1024/270x768/203+1024+0",
                                    "right 1024/270x768/203+2048+0"}) {
            ASSERT_EQ(session.shell(std::string("xrandr --setmonitor ") + monitor + " none"), 0);
        }
        ASSERT_EQ(session.output("xrandr --listmonitors").substr(0, 12), "Monitors: 4\n");
    }

    XvfbSession session{{}, "3072x768"};
};

TEST_F(ThreeMonitors, AWindowGoesWhereItsPlaceAndItsMonitorPutIt) {
    const struct {
        std::vector<std::string> options;
        const char* geometry;
    } cases[] = {
        {{"--window", "300x200+50+60"}, "300x200+50+60"},
        {{"--window", "300x200+0+0", "--monitor", "1"}, "300x200+1024+0"},
        {{"--window", "300x200+50+60", "--monitor", "2"}, "300x200+2098+60"},
        {{"--window", "300x200", "--monitor", "2"}, "300x200+2048+0"},
        {{"--monitor", "1"}, "1024x768+1024+0"},
        {{"--monitor", "3"}, "3072x768+0+0"},
    };
    for (const auto& place : cases) {
        std::vector<std::string> command{EMBERTRAIL_BINARY};
        command.insert(command.end(), place.options.begin(), place.options.end());
        std::string options;
        for (const std::string& option : place.options) options += option + " ";
        SCOPED_TRACE(options);
        ProgramRun program(session, command);
        const std::string window = windowOf(session);
        ASSERT_FALSE(window.empty()) << "no window: " << program.standardError();
        const std::string expected = std::string("-geometry ") + place.geometry + "\n";
        std::string info;
        // Full screen reaches its place at the reshape after the first frame.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        do {
            info = session.output("xwininfo -id " + window);
            if (info.find(expected) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < deadline);
        EXPECT_NE(info.find(expected), std::string::npos) << info;
        // With no window manager the keys go to the window under the pointer.
        ASSERT_EQ(session.shell("xdotool mousemove --window " + window + " 5 5 key Escape"), 0);
        const auto status = program.waitForExit(20);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << program.standardError();
    }
}

// Full screen on a monitor paints that monitor whole and nothing of the others.
TEST_F(ThreeMonitors, FullScreenOnAMonitorCoversItAlone) {
    ProgramRun program(session, std::vector<std::string>{EMBERTRAIL_BINARY, "--monitor", "1"});
    const Screenshot shot = session.captureUntil(
        [](const Screenshot& shot) {
            return shot.count(orange, 1024, 100, 2048, 768) == 1024 * 668;
        },
        20);
    EXPECT_EQ(shot.count(orange, 1024, 100, 2048, 768), 1024 * 668) << program.standardError();
    EXPECT_EQ(shot.count(orange, 0, 0, 1024, 768), 0);
    EXPECT_EQ(shot.count(orange, 2048, 0, 3072, 768), 0);
    // The status line at the top of that monitor.
    EXPECT_GT(shot.count(lineRed, 1024 + 10, 9, 1024 + 10 + 39 * 8, 23), 300);
}

TEST_F(ThreeMonitors, AMonitorThatIsNotThereIsSaidAndEndsItWithStatusOne) {
    ProgramRun program(session, std::vector<std::string>{EMBERTRAIL_BINARY, "--monitor", "4"});
    const auto status = program.waitForExit(20);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(program.standardError(), "embertrail: there is no monitor 4 on display " +
                                           session.display() +
                                           ", which has monitors 0 to 3 (xrandr --listmonitors)\n");
    EXPECT_EQ(program.standardOutput(), "");
}

}  // namespace
