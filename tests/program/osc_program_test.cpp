// The real program on a private X server, driven over UDP port 12345 by liblo's oscsend, an
// OSC sender of its own, and by datagrams of the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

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

TEST_F(RemoteControl, AClearFromTheNetworkClearsTheSceneAsAPressDoes) {
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(oscsend("/tuio/2Dcur sifffff set 1 0.5 0.5 0 0 0"), 0);
    }
    const int x = 512, y = 384;
    ASSERT_TRUE(session.waitForPixel(x, y, discRed, 20)) << "no discs at the cursor";
    ASSERT_EQ(oscsend("/embertrail/clear"), 0);
    ASSERT_TRUE(program.waitForOutput("clear\n", 20)) << program.standardOutput();
    // Nothing red left anywhere: no discs, no polyline, no trail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Screenshot shot = session.capture();
    while (shot.count(discRed, 0, 40, shot.width, shot.height) > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        shot = session.capture();
    }
    EXPECT_EQ(shot.count(discRed, 0, 40, shot.width, shot.height), 0);
    EXPECT_EQ(shot.count(orange, 0, 40, shot.width, shot.height), shot.width * (shot.height - 40))
        << "something is still drawn below the status line";
}

// The program with the probe preloaded that holds its main thread at each key press, before the
// press reaches the program, until the test lets it go. Meanwhile the receive thread goes on.
class HeldAtKeys : public ::testing::Test {
protected:
    HeldAtKeys() {
        char name[] = "/tmp/embertrail-probe-XXXXXX";
        directory = mkdtemp(name);
        const char* preloaded = std::getenv("LD_PRELOAD");
        const std::string previous = preloaded ? preloaded : "";
        // Anything already preloaded (the sanitizer build's own library) stays.
        setenv("LD_PRELOAD", (std::string(EMBERTRAIL_PROBE) + " " + previous).c_str(), 1);
        setenv("EMBERTRAIL_PROBE_DIR", directory.c_str(), 1);
        setenv("EMBERTRAIL_PROBE_HOLD_KEYS", "1", 1);
        program.emplace(session);
        // The helpers run later (xdotool, oscsend) need no probe.
        if (previous.empty()) {
            unsetenv("LD_PRELOAD");
        } else {
            setenv("LD_PRELOAD", previous.c_str(), 1);
        }
        unsetenv("EMBERTRAIL_PROBE_DIR");
        unsetenv("EMBERTRAIL_PROBE_HOLD_KEYS");
    }
    ~HeldAtKeys() override {
        program.reset();
        std::filesystem::remove_all(directory);
    }

    void SetUp() override {
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program->standardError();
    }

    bool waitUntilHeld(double seconds) const {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (!std::filesystem::exists(directory + "/key-held")) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    void release() const { std::ofstream(directory + "/key-release").put('\n'); }

    std::string directory;
    XvfbSession session;
    std::optional<ProgramRun> program;
};

// Bytes waiting in the receive buffer of the UDP socket bound to port, from /proc/net/udp.
long udpBytesWaiting(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state, queues;
        fields >> slot >> localAddress >> remoteAddress >> state >> queues;
        if (localAddress.size() > 5 &&
            localAddress.compare(localAddress.size() - 5, 5, local) == 0) {
            return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return -1;
}

TEST_F(HeldAtKeys, HostileDatagramsLeaveItAnsweringAndMessagesQueuedAtEscapeAreNotEchoed) {
    const oscudp::Socket sender;
    for (const oscpackets::Malformed& bad : oscpackets::malformedPackets()) {
        sender.sendTo(oscPort, bad.bytes);
    }
    sender.sendTo(oscPort,
                  oscpackets::message("/msaremote/accelerometer", "f", oscpackets::f32(0.25f)));
    ASSERT_TRUE(program->waitForOutput("0.25 0 0\n", 20)) << program->standardError();

    // Escape reaches the main thread and is held there, between two frames. Every cursor sent
    // now is read by the receive thread and queued, and still queued when the press is handled.
    session.shell("xdotool mousemove 600 500");
    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    ASSERT_TRUE(waitUntilHeld(20)) << "the key press never reached the main thread";
    for (int i = 0; i < 200; ++i) sender.sendTo(oscPort, oscpackets::tuioSet(1, 0.5f, 0.5f));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (udpBytesWaiting(oscPort) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(udpBytesWaiting(oscPort), 0) << "the receive thread did not read the cursors";
    // The last datagram read is parsed and queued a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release();

    const auto status = program->waitForExit(20);
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    const std::string output = program->standardOutput();
    EXPECT_EQ(output.find("1 0.5 0.5"), std::string::npos)
        << "a message queued at Escape was echoed";
    EXPECT_EQ(output, startLine + "0.25 0 0\n");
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
