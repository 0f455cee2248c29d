// The real program under the window managers Debian packages, each on a private Xvfb: every
// start must end with the window covering the screen, named embertrail, and a TUIO cursor at
// the middle of the window drawn at the middle of the screen; with --window, the window keeps
// its size and title and takes the cursor at its own middle.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "osc_packets.h"
#include "osc_udp.h"
#include "xsession.h"

using xsession::discRed;
using xsession::ProgramRun;
using xsession::XvfbSession;

namespace {

struct WindowManager {
    const char* name;
    // Run by sh in a home folder of the test's own, so that the user's settings stay out.
    const char* start;
};

const WindowManager windowManagers[] = {
    // fbsetbg would otherwise open a dialog in the middle of the screen: no wallpaper tool.
    {"fluxbox", "mkdir -p .fluxbox && echo 'background: none' >.fluxbox/overlay && exec fluxbox"},
    {"openbox", "exec openbox"},
};

void PrintTo(const WindowManager& windowManager, std::ostream* out) { *out << windowManager.name; }

// fluxbox used to misplace the window in about half of the starts; ten of them do not all go
// right by chance.
const int starts = 10;

struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Place& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

std::ostream& operator<<(std::ostream& out, const Place& place) {
    return out << place.width << "x" << place.height << "+" << place.x << "+" << place.y;
}

const Place wholeScreen{0, 0, 1024, 768};

// Reads xwininfo's absolute corner and size.
Place parsePlace(const std::string& xwininfo) {
    Place place;
    std::istringstream lines(xwininfo);
    std::string line;
    const auto valueAfter = [&line](const std::string& label, int& value) {
        const auto at = line.find(label);
        if (at != std::string::npos) value = std::stoi(line.substr(at + label.size()));
    };
    while (std::getline(lines, line)) {
        valueAfter("Absolute upper-left X:", place.x);
        valueAfter("Absolute upper-left Y:", place.y);
        valueAfter("Width:", place.width);
        valueAfter("Height:", place.height);
    }
    return place;
}

// Where the particles' discs are: the mean of the pixels in their red.
struct DiscCentre {
    double x = 0;
    double y = 0;
    long pixels = 0;
};

DiscCentre discCentreOf(const xsession::Screenshot& shot) {
    long sumX = 0;
    long sumY = 0;
    DiscCentre centre;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (!(shot.at(x, y) == discRed)) continue;
            sumX += x;
            sumY += y;
            ++centre.pixels;
        }
    }
    if (centre.pixels > 0) {
        centre.x = double(sumX) / double(centre.pixels);
        centre.y = double(sumY) / double(centre.pixels);
    }
    return centre;
}

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class UnderWindowManager : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/embertrail-wm-XXXXXX";
        home = mkdtemp(pattern);
        windowManager = std::make_unique<ProgramRun>(
            session, std::vector<std::string>{"/bin/sh", "-c",
                                              "cd " + home + " && HOME=" + home +
                                                  " && export HOME && " + GetParam().start});
        ASSERT_TRUE(waitFor(
            [this] {
                return session.shell(
                           "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'") == 0;
            },
            20))
            << GetParam().name << " did not start: " << windowManager->standardError();
    }
    void TearDown() override {
        windowManager.reset();
        std::system(("rm -rf " + home).c_str());
    }

    // The program's top-level window, once the window manager has mapped it.
    std::string windowOf(const ProgramRun& program) const {
        std::string id;
        waitFor(
            [&] {
                std::istringstream ids(session.output("xdotool search --onlyvisible --pid " +
                                                      std::to_string(program.pid())));
                return bool(ids >> id);
            },
            20);
        return id;
    }

    Place placeOf(const std::string& window) const {
        return parsePlace(session.output("xwininfo -id " + window));
    }

    XvfbSession session;
    std::string home;
    std::unique_ptr<ProgramRun> windowManager;
};

// What the desktop entry expects the window's WM_CLASS to be.
std::string startupClass() {
    std::ifstream entry(EMBERTRAIL_SOURCE_DIR "/packaging/embertrail.desktop");
    std::string line;
    const std::string key = "StartupWMClass=";
    while (std::getline(entry, line)) {
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    }
    return "";
}

TEST_P(UnderWindowManager, EveryStartCoversTheScreenIsNamedAndTakesTuioAtTheCentre) {
    const std::string entryClass = startupClass();
    ASSERT_EQ(entryClass, "embertrail");
    int misplaced = 0;
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + " under " + GetParam().name);
        // At a display's rate: unthrottled, a thousand frames a second wander the discs of the
        // first bursts off the spot while the last ones are still being sent.
        ProgramRun program(session, {EMBERTRAIL_BINARY, "--fps", "60"});
        const std::string window = windowOf(program);
        ASSERT_FALSE(window.empty()) << "no window: " << program.standardError();

        // A misplaced window stays where it is, so the wait runs out only on a failure.
        Place place;
        const bool covers = waitFor(
            [&] {
                place = placeOf(window);
                return place == wholeScreen;
            },
            10);
        misplaced += !covers;
        EXPECT_EQ(place, wholeScreen);

        // The window manager may have given the window a size on its way to full screen,
        // and the program maps a cursor with the size it was last told: the status text at
        // the top and the corner painted say that it has been told the whole screen's.
        EXPECT_TRUE(waitFor(
            [&] {
                const xsession::Screenshot shot = session.capture();
                return shot.count(xsession::lineRed, 0, 0, 512, 30) > 0 &&
                       shot.at(1023, 767) == xsession::orange;
            },
            10))
            << "the program never drew a frame at the whole screen's size";

        EXPECT_EQ(session.output("xprop -id " + window + " WM_CLASS"),
                  "WM_CLASS(STRING) = \"" + entryClass + "\", \"" + entryClass + "\"\n");

        // Many bursts at one spot: the discs wander at random, and their centre stays on it.
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(
                session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 1 0.5 0.5 0 0 0"),
                0);
        }
        ASSERT_TRUE(waitFor(
            [&] {
                const std::string out = program.standardOutput();
                int lines = 0;
                for (auto at = out.find("1 0.5 0.5\n"); at != std::string::npos;
                     at = out.find("1 0.5 0.5\n", at + 1)) {
                    ++lines;
                }
                return lines == 40;
            },
            20))
            << program.standardOutput();
        const xsession::Screenshot shot = session.capture();
        const DiscCentre discs = discCentreOf(shot);
        ASSERT_GT(discs.pixels, 0) << "no discs on the screen";
        const double centreX = discs.x;
        const double centreY = discs.y;
        if (std::abs(centreX - 512) > 8 || std::abs(centreY - 384) > 8) {
            const std::string path = home + "-start-" + std::to_string(start) + ".ppm";
            shot.savePpm(path);
            ADD_FAILURE() << "the discs are centred on " << centreX << ", " << centreY
                          << " instead of 512, 384; the screen is in " << path;
        }

        // The window manager leaves it there.
        EXPECT_EQ(placeOf(window), wholeScreen);
    }
    EXPECT_EQ(misplaced, 0) << misplaced << " of " << starts << " starts misplaced";
}

// --window: the window manager places and frames the window, but it keeps the size asked for and
// its title, is never made full screen, and a TUIO cursor lands at its fractions of the window.
TEST_P(UnderWindowManager, AWindowKeepsItsSizeAndTitleAndTakesTuioAtItsOwnCentre) {
    ProgramRun program(session, {EMBERTRAIL_BINARY, "--window", "640x480"});
    const std::string window = windowOf(program);
    ASSERT_FALSE(window.empty()) << "no window: " << program.standardError();
    // Given time to make it full screen or resize it, as it would have by then.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Place place = placeOf(window);
    EXPECT_EQ(place.width, 640) << place;
    EXPECT_EQ(place.height, 480) << place;
    EXPECT_EQ(session.output("xprop -id " + window + " WM_NAME"),
              "WM_NAME(STRING) = \"embertrail\"\n");
    EXPECT_EQ(session.output("xprop -id " + window + " _NET_WM_STATE").find("FULLSCREEN"),
              std::string::npos);

    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 1 0.5 0.5 0 0 0"),
                  0);
    }
    ASSERT_TRUE(program.waitForOutput("1 0.5 0.5\n", 20)) << program.standardOutput();
    // The centre is measured on bursts made all at once, just before the capture: every frame
    // moves each particle at random, and the centre of bursts made over the half second the
    // oscsends take, then left to wander, strays by several pixels. One bundle clears the
    // scene and makes 40 bursts at the centre in one frame.
    std::string bundle = std::string("#bundle", 8) + oscpackets::immediately();
    const auto add = [&bundle](const std::string& element) {
        bundle += oscpackets::word(std::uint32_t(element.size())) + element;
    };
    add(oscpackets::message("/embertrail/clear", "", ""));
    for (int i = 0; i < 40; ++i) add(oscpackets::tuioSet(2, 0.5f, 0.5f));
    const oscudp::Socket sender;
    sender.sendTo(12345, bundle);
    ASSERT_TRUE(program.waitForOutput("2 0.5 0.5\n", 20)) << program.standardOutput();
    // Drawn a frame or two after their echo.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const xsession::Screenshot shot = session.capture();
    const DiscCentre discs = discCentreOf(shot);
    ASSERT_GT(discs.pixels, 0) << "no discs on the screen";
    EXPECT_NEAR(discs.x, place.x + 320, 8) << place;
    EXPECT_NEAR(discs.y, place.y + 240, 8) << place;
    EXPECT_EQ(placeOf(window), place) << "the window manager moved or resized it";
}

INSTANTIATE_TEST_SUITE_P(Debian, UnderWindowManager, ::testing::ValuesIn(windowManagers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
