// Screens of a multicast group among other sockets of their host: another user's socket on the
// same port, and a screen of another group. A screen takes its group's datagrams alone, and
// nobody else's socket takes them from it.
#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "group_screen.h"
#include "network_namespaces.h"
#include "shell_run.h"
#include "text_counts.h"
#include "xsession.h"


namespace {

using groupscreen::Screen;
using textcounts::linesStartingWith;

const int nobody = 65534;

class GroupScreens : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = netns::whyUnavailable();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    static void runIn(const netns::Namespace& host, const std::string& command) {
        const shellrun::Result run = shellrun::run(host.shell(command));
        EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    }
    static std::string cursor(const std::string& to, int id) {
        return "oscsend " + to + " 12345 /tuio/2Dcur sifffff set " + std::to_string(id) +
               " 0.5 0.5 0 0 0";
    }
};

// In a child that has become user nobody: binds UDP port 12345 on every address with the
// option, as a user who wants the screen's datagrams would, and gives its socket or -1.
int bindAsNobody(int option) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0) {
            _exit(2);
        }
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, option, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(12345);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        const char bound = bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 ? 'y' : 'n';
        (void)!write(ends[1], &bound, 1);
        // Held until the test has sent and counted; whatever it received is its own.
        if (bound == 'y') {
            char datagram[64];
            int received = 0;
            timeval wait{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            while (recv(fd, datagram, sizeof datagram, 0) > 0) ++received;
            _exit(received > 100 ? 100 : received);
        }
        _exit(0);
    }
    close(ends[1]);
    char bound = 'n';
    const bool said = read(ends[0], &bound, 1) == 1;
    close(ends[0]);
    if (!said) ADD_FAILURE() << "the child as nobody said nothing";
    return child * (bound == 'y' ? 1 : -1);
}

TEST_F(GroupScreens, AnotherUsersSocketOnThePortTakesNothingFromAScreen) {
    const std::string group = "239.77.0.1";
    netns::Bridge network(1);
    const netns::Namespace& host = network.member(0);
    Screen screen(host, {"--multicast", group});
    ASSERT_TRUE(screen.listening()) << screen.program.standardError();
    int id = 0;
    for (const int option : {SO_REUSEADDR, SO_REUSEPORT}) {
        SCOPED_TRACE(option == SO_REUSEADDR ? "SO_REUSEADDR" : "SO_REUSEPORT");
        int child = 0;
        host.runInside([&] { child = bindAsNobody(option); });
        EXPECT_LT(child, 0) << "user nobody bound the screen's port beside it";
        // To the group from the host itself and from another host.
        const int first = id + 1;
        runIn(host, cursor(group, ++id));
        runIn(network.hub(), cursor(group, ++id));
        for (int each = first; each <= id; ++each) {
            EXPECT_TRUE(screen.program.waitForOutput(std::to_string(each) + " 0.5 0.5\n", 10))
                << "cursor " << each << " did not reach the screen";
        }
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_EQ(WEXITSTATUS(status), 0) << "datagrams nobody took from the screen";
        } else if (child < 0) {
            waitpid(-child, nullptr, 0);
        }
    }
}

TEST_F(GroupScreens, TwoGroupsOnOneHostEachTakeOnlyTheirOwn) {
    const std::string groups[] = {"239.77.0.1", "239.77.0.2"};
    netns::Bridge network(1);
    Screen first(network.member(0), {"--multicast", groups[0]});
    ASSERT_TRUE(first.listening()) << first.program.standardError();
    Screen second(network.member(0), {"--multicast", groups[1]});
    ASSERT_TRUE(second.listening()) << second.program.standardError();
    // Cursor 1 to the first group only, cursor 2 to the second only, then a clear to each.
    for (int i = 0; i < 2; ++i) {
        runIn(network.hub(), cursor(groups[i], i + 1));
        runIn(network.hub(), cursor(groups[i], i + 1));
        runIn(network.hub(), "oscsend " + groups[i] + " 12345 /embertrail/clear");
    }
    const Screen* screens[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(groups[i]);
        ASSERT_TRUE(screens[i]->program.waitForOutput("clear\n", 20));
        const std::string output = screens[i]->program.standardOutput();
        EXPECT_EQ(linesStartingWith(output, std::to_string(i + 1) + " "), 2u) << output;
        EXPECT_EQ(linesStartingWith(output, std::to_string(2 - i) + " "), 0u)
            << "another group's cursor: " << output;
        EXPECT_EQ(linesStartingWith(output, "clear"), 1u) << output;
    }
}

}  // namespace
