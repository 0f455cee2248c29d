// The real program on a private X server, driven over UDP port 12345 by liblo's oscsend, an
// OSC sender of its own, and by datagrams of the test's.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "osc_packets.h"
#include "osc_udp.h"
#include "text_counts.h"
#include "probe.h"
#include "shell_run.h"
#include "disc_checks.h"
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

using Clock = std::chrono::steady_clock;

//! Waits until the program's error stream contains text.
bool waitForError(const ProgramRun& program, const std::string& text, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (program.standardError().find(text) == std::string::npos) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

using textcounts::occurrences;

//! The fields of the row of /proc/net/udp for the UDP socket bound on port; none when no
//! socket is bound there.
std::vector<std::string> udpTableRow(int port) {
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string word; fields >> word;) field.push_back(word);
        if (field.size() < 13 || field[1].size() < 5) continue;
        if (field[1].substr(field[1].size() - 5) == local) return field;
    }
    return {};
}

//! The kernel's own count of datagrams it dropped for the UDP socket bound on port.
std::optional<unsigned long> kernelDropsOnPort(int port) {
    const std::vector<std::string> row = udpTableRow(port);
    if (row.empty()) return std::nullopt;
    return std::stoul(row.back());
}

//! Bytes waiting in the receive buffer of the UDP socket bound on port; -1 when none is.
long udpBytesWaiting(int port) {
    const std::vector<std::string> row = udpTableRow(port);
    if (row.empty()) return -1;
    // "tx_queue:rx_queue", in hexadecimal.
    const std::string& queues = row[4];
    return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
}

//! The receive buffer the kernel gave the socket bound on port, as ss reports it.
long receiveBufferOnPort(int port) {
    const std::string report =
        shellrun::run("ss -u -a -n -m 'sport = :" + std::to_string(port) + "'").out;
    const std::size_t at = report.find(",rb");
    return at == std::string::npos ? -1 : std::stol(report.substr(at + 3));
}

long rmemMax() {
    std::ifstream limit("/proc/sys/net/core/rmem_max");
    long bytes = 0;
    limit >> bytes;
    return bytes;
}

//! Whether the process has stopped, as its state in /proc says.
bool stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'T';
}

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
    expectDiscsOnlyNear(session, x, y, wander);

    ASSERT_EQ(oscsend("/tuio/2Dcur sii alive 7 8"), 0);
    ASSERT_EQ(oscsend("/tuio/2Dcur siii alive 3 5 9"), 0);
    // At an address it does not act on: said once.
    ASSERT_EQ(oscsend("/tuio/2dcur sifffff set 7 0.5 0.25 0 0 0"), 0);
    ASSERT_EQ(oscsend("/msaremote/accelerometer fff 0.5 0.1234567 0.00001"), 0);
    ASSERT_TRUE(program.waitForOutput("0.5 0.123457 1e-05\n", 20)) << program.standardOutput();
    EXPECT_EQ(program.standardOutput(), startLine + "7 0.5 0.25\n0.5 0.123457 1e-05\n");
    EXPECT_EQ(program.standardError(),
              "ofxOscReceiver: \"/tuio/2dcur\" is not acted on, ignored 1 message\n");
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
    const Screenshot shot = session.captureUntil(
        [](const Screenshot& now) { return now.count(discRed, 0, 40, now.width, now.height) == 0; },
        20);
    EXPECT_EQ(shot.count(discRed, 0, 40, shot.width, shot.height), 0);
    EXPECT_EQ(shot.count(orange, 0, 40, shot.width, shot.height), shot.width * (shot.height - 40))
        << "something is still drawn below the status line";
}

// The program with the probe preloaded that holds its main thread at each key press, before the
// press reaches the program, until the test lets it go. Meanwhile the receive thread goes on.
class HeldAtKeys : public ::testing::Test {
protected:
    HeldAtKeys() {
        program.emplace(session);
        // The helpers run later (xdotool, oscsend) need no probe.
        probe.restoreEnvironment();
    }

    void SetUp() override {
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program->standardError();
    }

    bool waitUntilHeld(double seconds) const {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (!probe.keyHeld()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    void release() const { probe.releaseKey(); }

    xsession::Probe probe{[] {
        xsession::ProbeAsks asks;
        asks.holdKeys = true;
        return asks;
    }()};
    XvfbSession session;
    std::optional<ProgramRun> program;
};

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
    EXPECT_EQ(program.standardError(),
              "unable to bind udp socket on port 12345: Address already in use\n");
}

// A tracker that speaks another profile or version is told at once, one line an address however
// long it goes on, and how many came is said as the program ends.
TEST_F(RemoteControl, EachAddressNotActedOnIsSaidOnceAndCountedAtExit) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(oscsend("/tuio2/ptr siiffffff set 1 0 0.5 0.5 0 0 0 0"), 0);
    ASSERT_EQ(oscsend("/tuio/2Dobj sii set 1 2"), 0);
    ASSERT_EQ(oscsend("/msaremote/accelerometer fff 0.25 0 0"), 0);
    ASSERT_TRUE(program.waitForOutput("0.25 0 0\n", 20)) << program.standardOutput();
    const std::string first = "ofxOscReceiver: \"/tuio2/ptr\" is not acted on, ignored 1 message\n"
                              "ofxOscReceiver: \"/tuio/2Dobj\" is not acted on, ignored 1 message\n";
    EXPECT_EQ(program.standardError(), first);
    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    const std::optional<int> status = program.waitForExit(20);
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(program.standardError(),
              first + "ofxOscReceiver: \"/tuio2/ptr\" is not acted on, ignored 3 messages\n");
}

TEST_F(RemoteControl, DatagramsTheKernelDropsWhileItIsStoppedAreSaidWithTheKernelsCount) {
    // The 4 MiB asked for, or what the kernel allows; it counts its own overhead twice.
    EXPECT_EQ(receiveBufferOnPort(oscPort), 2 * std::min(rmemMax(), 4L << 20));

    ASSERT_EQ(kill(program.pid(), SIGSTOP), 0);
    const auto stopping = Clock::now();
    while (!stopped(program.pid()) && Clock::now() - stopping < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(stopped(program.pid()));
    // Far more than the largest buffer the kernel grants here holds (8 MiB, some 10 000 of
    // these); fewer than the queue holds.
    const int sent = 40000;
    const oscudp::Socket sender;
    for (int i = 1; i <= sent; ++i) {
        sender.sendTo(oscPort, oscpackets::message("/msaremote/accelerometer", "fff",
                                                   oscpackets::f32(float(i)) + oscpackets::f32(0) +
                                                       oscpackets::f32(0)));
    }
    const std::optional<unsigned long> drops = kernelDropsOnPort(oscPort);
    ASSERT_TRUE(drops);
    ASSERT_GT(*drops, 0u);
    ASSERT_EQ(kill(program.pid(), SIGCONT), 0);

    const std::string line = "ofxOscReceiver: socket receive buffer full, dropped " +
                             std::to_string(*drops) + " datagrams\n";
    ASSERT_TRUE(waitForError(program, line, 20)) << program.standardError();
    // Every datagram sent was either echoed or counted.
    const std::size_t kept = std::size_t(sent) - *drops;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (occurrences(program.standardOutput(), " 0 0\n") < kept && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(occurrences(program.standardOutput(), " 0 0\n"), kept);
    // The count is read again every second, and nothing more was dropped: nothing more said.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(program.standardError(), line);
}

TEST_F(RemoteControl, EachReasonForDroppingADatagramIsSaidOnceAndLaterOnesASecondAfter) {
    using namespace oscpackets;
    const oscudp::Socket sender;
    const struct {
        const char* reason;
        std::string datagram;
    } drops[] = {
        {"datagram over 4096 bytes, dropped ", message("/big", "s", str(std::string(5000, 'x')))},
        {"malformed OSC packet, dropped ", message("/msaremote/accelerometer", "f", f32(1)) + "x"},
        {"argument type other than int32, float32 or string, dropped ",
         message("/msaremote/accelerometer", "d", f32(0) + f32(0))},
    };
    const std::string prefix = "ofxOscReceiver: ";
    std::string expected;
    for (const auto& drop : drops) {
        sender.sendTo(oscPort, drop.datagram);
        const std::string first = drop.datagram.size() > 4096 || drop.datagram.size() % 4
                                      ? "1 datagram\n"
                                      : "1 message\n";
        expected += prefix + drop.reason + first;
        ASSERT_TRUE(waitForError(program, expected, 20)) << program.standardError();
    }
    const auto firstSaid = Clock::now();
    EXPECT_EQ(program.standardError(), expected);

    // Two more of each within the second: said a second after the first lines, with nothing
    // sent after them.
    for (const auto& drop : drops) {
        sender.sendTo(oscPort, drop.datagram);
        sender.sendTo(oscPort, drop.datagram);
    }
    sender.sendTo(oscPort, message("/msaremote/accelerometer", "fff", f32(0.5f) + f32(0) + f32(0)));
    ASSERT_TRUE(program.waitForOutput("0.5 0 0\n", 20));
    const bool withinTheSecond = Clock::now() - firstSaid < std::chrono::milliseconds(900);
    if (withinTheSecond) {
        EXPECT_EQ(program.standardError(), expected);
    }
    for (const auto& drop : drops) {
        const std::string again = drop.datagram.size() > 4096 || drop.datagram.size() % 4
                                      ? "2 datagrams\n"
                                      : "2 messages\n";
        const std::string line = prefix + drop.reason + again;
        EXPECT_TRUE(waitForError(program, line, 20)) << program.standardError();
        EXPECT_EQ(occurrences(program.standardError(), line), 1u);
    }
    EXPECT_EQ(occurrences(program.standardError(), "\n"), 6u) << program.standardError();
    if (!withinTheSecond) {
        GTEST_SKIP() << "the second drops reached the program over 0.9 s after the first lines, "
                        "so they may rightly have been said at once: the check that they waited "
                        "for the second was left out";
    }
}

// Drops for one reason a little over a second apart are each said in their second: at once,
// once the last line is a second old, and the drop after that by the receive thread itself
// about a second later, nothing following it. Said at most every five seconds, the second and
// third lines would come only after the deadline.
TEST_F(RemoteControl, DropsForOneReasonASecondApartAreSaidWithinTheirSeconds) {
    using namespace oscpackets;
    const oscudp::Socket sender;
    const std::string malformed = message("/msaremote/accelerometer", "f", f32(1)) + "x";
    const std::string line = "ofxOscReceiver: malformed OSC packet, dropped 1 datagram\n";
    sender.sendTo(oscPort, malformed);
    ASSERT_TRUE(waitForError(program, line, 20)) << program.standardError();
    // Timed from when the first line is seen, which is after it was said.
    const auto first = Clock::now();
    std::this_thread::sleep_until(first + std::chrono::milliseconds(1200));
    sender.sendTo(oscPort, malformed);
    std::this_thread::sleep_until(first + std::chrono::milliseconds(1500));
    sender.sendTo(oscPort, malformed);

    const auto deadline = first + std::chrono::seconds(4);
    while (occurrences(program.standardError(), line) < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(program.standardError(), line + line + line)
        << "within " << std::fixed << std::setprecision(1)
        << std::chrono::duration<double>(Clock::now() - first).count() << " s of the first line";
}

}  // namespace
