// The real program ended by the signals an operator sends: systemctl stop's SIGTERM, Ctrl-C's
// SIGINT, a terminal's hang-up. Each ends it as Escape does, its last second's counts said and
// its receiver stopped, and then as the signal always ended it, for shells and systemd to see.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "osc_packets.h"
#include "osc_udp.h"
#include "xsession.h"

using xsession::orange;
using xsession::ProgramRun;
using xsession::XvfbSession;

namespace {

const int oscPort = 12345;

// The counts said after each "prefix" in text, added up.
int countsAfter(const std::string& text, const std::string& prefix) {
    int total = 0;
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         at = text.find(prefix, at + 1)) {
        total += std::atoi(text.c_str() + at + prefix.size());
    }
    return total;
}

TEST(EndingSignals, EndTheProgramThroughItsExitPathAndThenAsTheSignalDoes) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    XvfbSession session;
    const oscudp::Socket sender;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun program(session);
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
        // The first drop is said at once, the five after it within the same second: only the
        // exit path says those.
        for (int i = 0; i < 6; ++i) sender.sendTo(oscPort, oscpackets::malformedPackets()[0].bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(kill(program.pid(), c.signal), 0);
        const auto status = program.waitForExit(10);
        ASSERT_TRUE(status) << "not ended within 10 s";
        EXPECT_EQ(*status, 128 + c.signal) << program.standardError();
        const std::string error = program.standardError();
        EXPECT_EQ(countsAfter(error, "ofxOscReceiver: malformed OSC packet, dropped "), 6) << error;
        // The port is free again for the next one.
        const oscudp::Socket next(oscPort, oscudp::Socket::anyAddress);
        EXPECT_TRUE(next.isBound()) << "port " << oscPort << " still held";
    }
}

// Started with SIGHUP ignored, as nohup starts it: a hang-up still does nothing, and SIGTERM
// still ends it.
TEST(EndingSignals, AHangUpIgnoredAtStartStaysIgnored) {
    XvfbSession session;
    ProgramRun program(
        session, std::vector<std::string>{"/bin/sh", "-c",
                                          std::string("trap '' HUP; exec ") + EMBERTRAIL_BINARY});
    ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    ASSERT_EQ(kill(program.pid(), SIGHUP), 0);
    EXPECT_FALSE(program.waitForExit(1)) << "ended by an ignored SIGHUP";
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const auto status = program.waitForExit(10);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 128 + SIGTERM);
}

}  // namespace
