// The real program on a private X server.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "xsession.h"

using xsession::discRed;
using xsession::orange;
using xsession::ProgramRun;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

// Spots clear of the status line, spread over the whole screen.
const int spots[][2] = {{0, 767}, {1023, 767}, {1023, 40}, {512, 384}, {5, 400}, {900, 700}};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
        // Keys go to the window under the pointer: there is no window manager to focus it.
        session.shell("xdotool mousemove 600 500");
    }

    // Red disc pixels anywhere on the screen.
    static int discPixels(const Screenshot& shot) {
        return shot.count(discRed, 0, 0, shot.width, shot.height);
    }

    // A drag across the middle of the screen, and its discs on screen.
    void drawDiscs() {
        ASSERT_EQ(session.shell("xdotool mousemove 300 300 mousedown 1 mousemove 320 310 "
                                "mousemove 400 350 mousemove 500 400 mouseup 1"),
                  0);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        Screenshot shot = session.capture();
        while (discPixels(shot) < oneDisc && Clock::now() < deadline) shot = session.capture();
        ASSERT_GE(discPixels(shot), oneDisc) << "the drag left no discs";
    }

    // A frame drawn after the program has handled the events sent so far. It handles them
    // between frames, so the third change of picture after this capture (the particles'
    // jitter changes every frame) shows a frame begun after they were handled.
    Screenshot frameAfterPendingEvents() const {
        Screenshot shot = session.capture();
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        for (int changes = 0; changes < 3 && Clock::now() < deadline;) {
            Screenshot next = session.capture();
            if (next.rgb != shot.rgb) ++changes;
            shot = std::move(next);
        }
        return shot;
    }

    using Clock = std::chrono::steady_clock;
    // A disc of radius 10 covers about 300 pixels; a drag sheds tens of them.
    static constexpr int oneDisc = 300;
    XvfbSession session;
    ProgramRun program{session};
};

TEST_F(ProgramTest, FillsTheScreenWithTheOrangeBackground) {
    const xsession::Screenshot shot = session.capture();
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    for (const auto& spot : spots) {
        EXPECT_EQ(shot.at(spot[0], spot[1]), orange) << "at " << spot[0] << ", " << spot[1];
    }
    // The window covers the screen: xwininfo reports one top-level window of its size.
    EXPECT_EQ(session.shell("xwininfo -root -children | grep -q '1024x768+0+0'"), 0);
}

TEST_F(ProgramTest, OtherKeysChangeNothingAndEscapeEndsWithStatusZero) {
    const xsession::Screenshot before = session.capture();
    const std::string outputBefore = program.standardOutput();

    ASSERT_EQ(session.shell("xdotool key a space Return Left F1 Shift_L"), 0);
    EXPECT_FALSE(program.waitForExit(0.5)) << "a key other than Escape ended the program";
    EXPECT_EQ(session.capture().rgb, before.rgb);

    // Nor do they clear a scene.
    drawDiscs();
    ASSERT_EQ(session.shell("xdotool mousemove 600 500 key a space Return Left F1 Shift_L"), 0);
    EXPECT_GE(discPixels(frameAfterPendingEvents()), oneDisc) << "a key cleared the scene";
    EXPECT_TRUE(program.running()) << "a key other than Escape ended the program";

    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    const auto status = program.waitForExit(10);
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    // The start-up line is never flushed by itself: written to a file, it may arrive only now.
    const std::string startLine = "listening for osc messages on port 12345\n";
    EXPECT_EQ(program.standardOutput(), outputBefore.empty() ? startLine : outputBefore)
        << "the exit printed something";
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(ProgramTest, WheelTicksLeaveTheSceneAsItIs) {
    drawDiscs();
    // X buttons 4 and 5 turn the wheel up and down, 6 and 7 sideways.
    ASSERT_EQ(session.shell("xdotool click 4 click 5 click 4 click 6 click 7"), 0);
    EXPECT_GE(discPixels(frameAfterPendingEvents()), oneDisc) << "a wheel tick cleared the scene";
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.standardError(), "");
}

}  // namespace
