// A wall of screens that share one tracker's stream: the real program, several times, each in
// a network namespace of its own on an Xvfb of its own, the namespaces joined by one bridge to
// the sender's, as hosts on one network; and several on one host, sharing the port.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "group_screen.h"
#include "network_namespaces.h"
#include "shell_run.h"
#include "text_counts.h"
#include "xsession.h"


namespace {

using groupscreen::Screen;
using groupscreen::wander;
using textcounts::linesStartingWith;

const std::string group = "239.255.0.17";
const std::string startLine = "listening for osc messages on port 12345\n";

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = netns::whyUnavailable();
        if (!why.empty()) GTEST_SKIP() << why;
    }

    //! Runs the shell command inside the namespace; its exit status.
    static int runIn(const netns::Namespace& host, const std::string& command) {
        const shellrun::Result run = shellrun::run(host.shell(command));
        if (run.status != 0) ADD_FAILURE() << command << ": " << run.err;
        return run.status;
    }
    static std::string remote(const std::string& arguments) {
        return std::string(REMOTE_BINARY) + " --host " + group + " " + arguments;
    }
};

TEST_F(Screens, EveryScreenOnTheNetworkEchoesEveryMessageAndDrawsItWhereItsRegionSays) {
    netns::Bridge network(3);
    // Two screens side by side, and a third that shows the whole surface.
    const std::vector<std::string> regions[] = {
        {"--region", "0,0,0.5,1"}, {"--region", "0.5,0,1,1"}, {}};
    std::vector<std::unique_ptr<Screen>> screens;
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> options{"--multicast", group};
        options.insert(options.end(), regions[i].begin(), regions[i].end());
        screens.push_back(std::make_unique<Screen>(network.member(i), options));
    }
    for (const auto& screen : screens) {
        ASSERT_TRUE(screen->listening()) << screen->program.standardError();
    }

    // A stroke of 20 TUIO bundles from embertrail-remote, then a clear: every screen takes
    // every one.
    const netns::Namespace& tracker = network.hub();
    ASSERT_EQ(runIn(tracker, remote("gesture line --seconds 0.5 --fps 40 --id 9")), 0);
    ASSERT_EQ(runIn(tracker, remote("clear")), 0);
    for (const auto& screen : screens) {
        ASSERT_TRUE(screen->program.waitForOutput("clear\n", 20))
            << screen->program.standardOutput();
        const std::string output = screen->program.standardOutput();
        EXPECT_EQ(output.rfind(startLine, 0), 0u) << output;
        EXPECT_EQ(linesStartingWith(output, "9 "), 20u) << output;
    }

    // One cursor from oscsend at a quarter across, one from embertrail-remote at three
    // quarters: each lands on the screen whose half holds it, and on the whole one.
    ASSERT_EQ(
        runIn(tracker, "oscsend " + group + " 12345 /tuio/2Dcur sifffff set 7 0.25 0.5 0 0 0"), 0);
    ASSERT_EQ(runIn(tracker, remote("cursor 0.75 0.25 --id 8")), 0);
    for (const auto& screen : screens) {
        EXPECT_TRUE(screen->program.waitForOutput("7 0.25 0.5\n", 20))
            << screen->program.standardOutput();
        EXPECT_TRUE(screen->program.waitForOutput("8 0.75 0.25\n", 20))
            << screen->program.standardOutput();
    }
    const Screen& left = *screens[0];
    const Screen& right = *screens[1];
    const Screen& whole = *screens[2];
    EXPECT_GE(left.discPixelsNear(512, 384, 100), 100);
    EXPECT_GE(right.discPixelsNear(512, 192, 100), 100);
    EXPECT_GE(whole.discPixelsNear(256, 384, 100), 100);
    EXPECT_GE(whole.discPixelsNear(768, 192, 100), 100);
    // Where the whole surface would put the other cursor, a half screen shows nothing.
    EXPECT_EQ(left.discPixelsNear(768, 192, 0), 0);
    EXPECT_EQ(right.discPixelsNear(256, 384, 0), 0);
}

TEST_F(Screens, TwoOnOneHostAndPortWithMulticastEachReceiveEveryDatagram) {
    netns::Bridge network(1);
    Screen first(network.member(0), {"--multicast", group});
    ASSERT_TRUE(first.listening()) << first.program.standardError();
    Screen second(network.member(0), {"--multicast", group});
    ASSERT_TRUE(second.listening()) << second.program.standardError();

    ASSERT_EQ(runIn(network.hub(), remote("gesture circle --seconds 1 --fps 50 --id 4")), 0);
    ASSERT_EQ(runIn(network.hub(), remote("clear")), 0);
    for (const Screen* screen : {&first, &second}) {
        ASSERT_TRUE(screen->program.waitForOutput("clear\n", 20))
            << screen->program.standardOutput();
        EXPECT_EQ(linesStartingWith(screen->program.standardOutput(), "4 "), 50u)
            << screen->program.standardOutput();
    }
}

TEST_F(Screens, WithoutMulticastASecondOnThePortIsStillRefused) {
    netns::Namespace host("host");
    Screen first(host, {});
    ASSERT_TRUE(first.listening()) << first.program.standardError();
    // Neither a plain second nor one that would share: the first keeps its port to itself.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--multicast", group}}) {
        Screen second(host, options);
        const auto status = second.program.waitForExit(30);
        ASSERT_TRUE(status) << "a second embertrail started on the port";
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(second.program.standardOutput(), startLine);
        EXPECT_EQ(second.program.standardError(),
                  "unable to bind udp socket on port 12345: Address already in use\n");
    }
    EXPECT_TRUE(first.program.running());
}

TEST_F(Screens, AGroupTheSystemCannotJoinEndsItWithTheReason) {
    // Its loopback alone: no route leads to any group.
    netns::Namespace host("noroute");
    Screen screen(host, {"--multicast", group});
    const auto status = screen.program.waitForExit(30);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(screen.program.standardOutput(), startLine);
    EXPECT_EQ(screen.program.standardError(),
              "unable to join multicast group 239.255.0.17: No such device\n");
}

}  // namespace
