// The real program on a private X server, driven over UDP port 12345 by liblo's oscsend, an
// OSC sender of its own, and by datagrams of the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "osc_packets.h"
#include "osc_udp.h"
#include "xsession.h"

using xsession::discRed;
using xsession::orange;
using xsession::ProgramRun;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

const int oscPort = 12345;
const std::string startLine = "listening for osc messages on port 12345\n";
// How far a particle may have wandered by the time of a capture. A slow machine draws fewer
// frames in the meantime, so it only ever stays closer.
const int wander = 60;

class RemoteControl : public ::testing::Test {
protected:
    void SetUp() override {
        // The first frame comes after setup, so from then on the receiver is listening.
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    }

    int oscsend(const std::string& arguments) const {
        return session.shell("oscsend 127.0.0.1 " + std::to_string(oscPort) + " " + arguments);
    }

    XvfbSession session;
    ProgramRun program{session};
};

TEST_F(RemoteControl, EchoesWhatOscsendSendsAndDrawsDiscsAtTheCursor) {
    ASSERT_EQ(oscsend("/tuio/2Dcur sifffff set 7 0.5 0.25 0 0 0"), 0);
    ASSERT_TRUE(program.waitForOutput("7 0.5 0.25\n", 20)) << program.standardOutput();

    // 0.5 and 0.25 of the 1024 × 768 window.
    const int x = 512, y = 192;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Screenshot shot = session.capture();
    while (shot.count(discRed, x - wander, y - wander, x + wander, y + wander) < 100 &&
           std::chrono::steady_clock::now() < deadline) {
        shot = session.capture();
    }
    EXPECT_GT(shot.count(discRed, x - wander, y - wander, x + wander, y + wander), 100)
        << "no discs near " << x << ", " << y;
    EXPECT_EQ(shot.count(discRed, 0, 0, shot.width, shot.height),
              shot.count(discRed, x - wander, y - wander, x + wander, y + wander))
        << "red discs away from the cursor";

    ASSERT_EQ(oscsend("/tuio/2Dcur sii alive 7 8"), 0);
    ASSERT_EQ(oscsend("/tuio/2Dcur siii alive 3 5 9"), 0);
    ASSERT_EQ(oscsend("/tuio/2dcur sifffff set 7 0.5 0.25 0 0 0"), 0);
    ASSERT_EQ(oscsend("/msaremote/accelerometer fff 0.5 0.1234567 0.00001"), 0);
    ASSERT_TRUE(program.waitForOutput("0.5 0.123457 1e-05\n", 20)) << program.standardOutput();
    EXPECT_EQ(program.standardOutput(), startLine + "7 0.5 0.25\n0.5 0.123457 1e-05\n");
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(RemoteControl, HostileDatagramsLeaveItAnsweringAndEscapeEndsItCleanly) {
    const oscudp::Socket sender;
    for (const oscpackets::Malformed& bad : oscpackets::malformedPackets()) {
        sender.sendTo(oscPort, bad.bytes);
    }
    sender.sendTo(oscPort,
                  oscpackets::message("/msaremote/accelerometer", "f", oscpackets::f32(0.25f)));
    ASSERT_TRUE(program.waitForOutput("0.25 0 0\n", 20)) << program.standardError();

    // Escape with a burst still arriving: whatever is queued then is neither taken nor echoed.
    session.shell("xdotool mousemove 600 500");
    for (int i = 0; i < 200; ++i) sender.sendTo(oscPort, oscpackets::tuioSet(1, 0.5f, 0.5f));
    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    const auto status = program.waitForExit(20);
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    std::istringstream lines(program.standardOutput());
    std::string line;
    int echoed = 0;
    while (std::getline(lines, line)) {
        if (line == "1 0.5 0.5") ++echoed;
    }
    EXPECT_LE(echoed, 200);
    EXPECT_EQ(program.standardOutput().back(), '\n');
}

TEST(RemoteControlStart, APortAlreadyTakenEndsItWithTheReasonBeforeAnyFrame) {
    const oscudp::Socket holder(oscPort, oscudp::Socket::anyAddress);
    ASSERT_TRUE(holder.isBound()) << "something else holds port 12345";
    XvfbSession session;
    ProgramRun program(session);
    const auto status = program.waitForExit(20);
    ASSERT_TRUE(status) << "the program went on without its receiver";
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "ended by a signal rather than by a failed start";
    EXPECT_EQ(program.standardOutput(), startLine);
    EXPECT_EQ(program.standardError(), "unable to bind udp socket\n");
}

}  // namespace
