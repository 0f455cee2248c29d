// The real program on a private X server.
#include <gtest/gtest.h>

#include "xsession.h"

using xsession::orange;
using xsession::ProgramRun;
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

}  // namespace
