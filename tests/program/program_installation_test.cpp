// The real program with the options an installation runs it with: a trail for each touch of a
// multitouch tracker, a frame cap, and no status line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "probe.h"
#include "xsession.h"

using xsession::discRed;
using xsession::lineRed;
using xsession::orange;
using xsession::ProgramRun;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

// How far a particle may have wandered by the time of a capture. A slow machine draws fewer
// frames in the meantime, so it only ever stays closer.
const int wander = 60;

int redNear(const Screenshot& shot, int x, int y) {
    return shot.count(discRed, x - wander, y - wander, x + wander, y + wander);
}

std::vector<std::string> programWith(std::vector<std::string> options) {
    options.insert(options.begin(), EMBERTRAIL_BINARY);
    return options;
}

int oscsend(const XvfbSession& session, const std::string& arguments) {
    return session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur " + arguments);
}

TEST(TrailPerCursor, EachTouchDrawsItsOwnAndALeavingIdTakesItsTrailWithIt) {
    XvfbSession session;
    ProgramRun program(session, programWith({"--trail-per-cursor"}));
    ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    // The pointer first, since its press clears every trail.
    ASSERT_EQ(session.shell("xdotool mousemove 500 600 mousedown 1 mousemove 505 602 "
                            "mousemove 510 604 mouseup 1"),
              0);
    ASSERT_EQ(oscsend(session, "sii alive 1 2"), 0);
    ASSERT_EQ(oscsend(session, "sifffff set 1 0.25 0.25 0 0 0"), 0);
    ASSERT_EQ(oscsend(session, "sifffff set 2 0.75 0.25 0 0 0"), 0);
    ASSERT_TRUE(program.waitForOutput("1 0.25 0.25\n2 0.75 0.25\n", 20))
        << program.standardOutput();

    const Screenshot both = session.captureUntil(
        [](const Screenshot& shot) {
            return redNear(shot, 256, 192) > 100 && redNear(shot, 768, 192) > 100 &&
                   redNear(shot, 505, 602) > 100;
        },
        20);
    EXPECT_GT(redNear(both, 256, 192), 100);
    EXPECT_GT(redNear(both, 768, 192), 100);
    EXPECT_GT(redNear(both, 505, 602), 100);
    // One trail would join the two touches, and the pointer, by the particles' polyline;
    // the status line lies above row 40.
    EXPECT_EQ(both.count(lineRed, 256 + wander, 40, 768 - wander, 400), 0);
    EXPECT_EQ(both.count(lineRed, 0, 192 + wander, both.width, 602 - wander), 0);

    // Touch 1 is lifted.
    ASSERT_EQ(oscsend(session, "si alive 2"), 0);
    const Screenshot after = session.captureUntil(
        [](const Screenshot& shot) { return redNear(shot, 256, 192) == 0; }, 20);
    EXPECT_EQ(redNear(after, 256, 192), 0) << "the lifted touch's discs are still there";
    EXPECT_GT(redNear(after, 768, 192), 100);
    EXPECT_GT(redNear(after, 505, 602), 100) << "the pointer's trail went with the touch";
}

TEST(StatusLine, NoStatusLeavesTheTopRowsOrange) {
    XvfbSession session;
    ProgramRun program(session, programWith({"--no-status"}));
    ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    const Screenshot shot = session.capture();
    EXPECT_EQ(shot.count(orange, 0, 0, shot.width, 40), shot.width * 40);
}

// Frames are counted by the probe, over a second from a frame on: an upper bound, which a
// slow machine only stays further below.
TEST(FrameCap, NoMoreFramesASecondThanAskedAndEscapeIsAnsweredBetweenThem) {
    const struct {
        int fps;
        std::uint64_t mostInASecond;
    } caps[] = {{1, 2}, {25, 27}};
    for (const auto& cap : caps) {
        SCOPED_TRACE(cap.fps);
        XvfbSession session;
        xsession::Probe probe;
        ProgramRun program(session, programWith({"--fps", std::to_string(cap.fps)}));
        probe.restoreEnvironment();
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
        const std::uint64_t first = probe.frames();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::uint64_t second = probe.frames();
        EXPECT_LE(second - first, cap.mostInASecond);
        EXPECT_GE(second, 1u);

        // The key comes during the pause between two frames and ends the program there, not
        // at the next frame.
        session.shell("xdotool mousemove 600 500");
        const std::uint64_t beforeEscape = probe.frames();
        ASSERT_EQ(session.shell("xdotool key Escape"), 0);
        const auto status = program.waitForExit(20);
        ASSERT_TRUE(status) << "Escape unanswered";
        EXPECT_EQ(*status, 0) << program.standardError();
        if (cap.fps == 1) {
            EXPECT_LE(probe.frames(), beforeEscape + 1);
        }
    }
}

}  // namespace
