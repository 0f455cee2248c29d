// The real embertrail-remote over real UDP on 127.0.0.1, read by the program's own receiver and
// by a strict TUIO client. Ports other than 12345, so that these never meet the program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "gesture.h"
#include "network_namespaces.h"
#include "ofxOsc.h"
#include "shell_run.h"
#include "tuio_stream_checker.h"

namespace {

std::string temporaryPath() {
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/embertrail-remote-test-XXXXXX";
    // The file now exists, empty, which reserves its name. Only the descriptor is closed; removing
    // the file is up to the caller.
    close(mkstemp(pattern));
    return pattern;
}

//! Runs the remote with these arguments (shell words) and waits for it.
shellrun::Result runRemote(const std::string& arguments) {
    return shellrun::run(std::string(REMOTE_BINARY) + " " + arguments);
}

//! Takes messages from the receiver, as the program's drain does, until count have come.
std::vector<ofxOscMessage> takeMessages(ofxOscReceiver& receiver, std::size_t count) {
    std::vector<ofxOscMessage> messages;
    // The limit turns a lost datagram into a short result instead of a hang, so callers must check
    // the size before indexing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (messages.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Everything waiting is taken, even beyond count. That lets the callers' exact size checks
        // notice surplus messages that have already arrived.
        while (receiver.hasWaitingMessages()) {
            ofxOscMessage message;
            receiver.getNextMessage(&message);
            messages.push_back(message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return messages;
}

//! The messages the program acts on: "/tuio/2Dcur" with more than 3 arguments is a drag.
std::vector<ofxOscMessage> drags(const std::vector<ofxOscMessage>& messages) {
    std::vector<ofxOscMessage> taken;
    for (const auto& message : messages) {
        // With at most one cursor down, source, alive and fseq have no more than two arguments,
        // while a set has seven: the word, the id and five floats.
        if (message.getAddress() == "/tuio/2Dcur" && message.getNumArgs() > 3) {
            taken.push_back(message);
        }
    }
    return taken;
}

TEST(RemoteProgram, AGestureArrivesAsDragsAlongTheShape) {
    ofxOscReceiver receiver;
    // The receiver has to listen before the remote runs, since UDP does not keep datagrams for a
    // port nobody has bound.
    receiver.setup(12361);
    const shellrun::Result run =
        runRemote("--port 12361 gesture circle --seconds 0.5 --fps 20 --id 3");
    ASSERT_EQ(run.status, 0) << run.err;
    // 0.5 seconds at 20 frames a second make 10 frames. The closing frame that lifts the cursor is
    // sent too but not counted in this line.
    EXPECT_EQ(run.out, "embertrail-remote: sent 10 frames of a stroke to 127.0.0.1:12361\n");

    // Eleven bundles of source, alive and fseq, ten of them with a set.
    const auto messages = takeMessages(receiver, 43);
    ASSERT_EQ(messages.size(), 43u);
    const auto taken = drags(messages);
    ASSERT_EQ(taken.size(), 10u) << "only the set messages may count as drags";
    for (std::size_t k = 0; k < taken.size(); ++k) {
        // Ten frames span nine steps, so frame k lies at phase k/9: the first at 0 and the last at
        // 1.
        const remote::Cursor expected = remote::pointOn(remote::Shape::circle, k / 9.0);
        EXPECT_EQ(taken[k].getArgAsString(0), "set");
        EXPECT_EQ(taken[k].getArgAsInt32(1), 3);
        EXPECT_FLOAT_EQ(taken[k].getArgAsFloat(2), expected.x);
        EXPECT_FLOAT_EQ(taken[k].getArgAsFloat(3), expected.y);
        EXPECT_EQ(taken[k].getRemoteIp(), "127.0.0.1");
    }
}

TEST(RemoteProgram, TiltCursorAndReplayArriveWithTheirValues) {
    // One receiver serves every command in this test, so each step must take all its messages
    // before the next command runs, or leftovers would be mistaken for the new ones.
    ofxOscReceiver receiver;
    receiver.setup(12362);
    ASSERT_EQ(runRemote("--port 12362 tilt 0.1 -0.2 0.3").status, 0);
    auto messages = takeMessages(receiver, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].getAddress(), "/msaremote/accelerometer");
    ASSERT_EQ(messages[0].getNumArgs(), 3);
    // The argument types are checked on their own, ahead of the values.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(messages[0].getArgType(i), OFXOSC_TYPE_FLOAT);
    EXPECT_FLOAT_EQ(messages[0].getArgAsFloat(0), 0.1f);
    EXPECT_FLOAT_EQ(messages[0].getArgAsFloat(1), -0.2f);
    EXPECT_FLOAT_EQ(messages[0].getArgAsFloat(2), 0.3f);

    // One touch: a frame with it, a frame that lifts it.
    ASSERT_EQ(runRemote("--port 12362 cursor 0.5 0.25 --id 7").status, 0);
    // The touch frame has source, alive, set and fseq; the lifting frame has the same without the
    // set: 4 + 3 = 7.
    messages = takeMessages(receiver, 7);
    ASSERT_EQ(messages.size(), 7u);
    const auto touch = drags(messages);
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_EQ(touch[0].getArgAsInt32(1), 7);
    EXPECT_FLOAT_EQ(touch[0].getArgAsFloat(2), 0.5f);
    EXPECT_FLOAT_EQ(touch[0].getArgAsFloat(3), 0.25f);

    const std::string file = temporaryPath();
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the remote opens it.
    std::ofstream(file) << "# as oscsend takes them\n"
                           "0 /msaremote/accelerometer fff 0.05 0 0\n"
                           "0.2 /tuio/2Dcur sifffff set 2 0.75 0.5 0 0 0\n"
                           "0.4 /msaremote/accelerometer fff 0 0 0\n";
    const auto start = std::chrono::steady_clock::now();
    const shellrun::Result replay = runRemote("--port 12362 replay " + file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Removed before the first ASSERT that follows, because a failing ASSERT leaves the test at
    // once and would leave the file behind.
    std::remove(file.c_str());
    ASSERT_EQ(replay.status, 0) << replay.err;
    // Only a lower bound is checked: the last message is due at 0.4 seconds, and starting the
    // process adds a time that varies.
    EXPECT_GE(took.count(), 0.4) << "the messages went out before their times";
    messages = takeMessages(receiver, 3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_FLOAT_EQ(messages[0].getArgAsFloat(0), 0.05f);
    // The i in the type word must arrive as a real int32, not as a float of the same value.
    EXPECT_EQ(messages[1].getArgType(1), OFXOSC_TYPE_INT32);
    EXPECT_FLOAT_EQ(messages[1].getArgAsFloat(2), 0.75f);
    EXPECT_FLOAT_EQ(messages[2].getArgAsFloat(0), 0.0f);

    ASSERT_EQ(runRemote("--port 12362 clear").status, 0);
    messages = takeMessages(receiver, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].getAddress(), "/embertrail/clear");
    EXPECT_EQ(messages[0].getNumArgs(), 0);
}

TEST(RemoteProgram, AGestureIsAWellFormedTuioStream) {
    // A plain socket is used here because the checker needs whole datagrams, with their bundle
    // borders, and not single messages.
    const int socketFd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(12363);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound before the remote starts, so that its datagrams queue up in the socket while the test
    // waits for the process to end.
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const shellrun::Result run =
        runRemote("--port 12363 gesture eight --seconds 0.5 --fps 40 --id 5");
    ASSERT_EQ(run.status, 0) << run.err;

    // Loopback delivers while the sender sends: every datagram is queued by now.
    tuio::StreamChecker checker;
    // Larger than any UDP payload over IPv4, which ends at 65507 bytes, so no frame is cut short.
    char buffer[65536];
    ssize_t size;
    // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop instead of
    // blocking it.
    while ((size = recv(socketFd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        checker.take(buffer, std::size_t(size));
    }
    close(socketFd);

    EXPECT_EQ(checker.problems(), std::vector<std::string>{});
    // 0.5 seconds at 40 frames a second give 20 frames, and one more lifts the cursor.
    ASSERT_EQ(checker.frames().size(), 21u);
    // The first number is left open. As the checker accepts only rising numbers, a rise of 20 over
    // 21 frames also proves that none was skipped.
    EXPECT_EQ(checker.frames().back().fseq, checker.frames().front().fseq + 20);
    // rfind limited to position 0 asks whether the source starts with this text; what follows the
    // @ is left open.
    EXPECT_EQ(checker.frames().front().source.rfind("embertrail-remote@", 0), 0u);
    EXPECT_EQ(checker.sessions(), std::vector<std::int32_t>{5});
    EXPECT_TRUE(checker.liveCursors().empty()) << "the stroke must end by lifting its cursor";
    // The velocities match the path the cursor took.
    const auto& second = checker.frames()[1].sets.at(5);
    const auto& first = checker.frames()[0].sets.at(5);
    // Frames are 1/40 second apart, so the distance between two of them times 40 is the velocity.
    EXPECT_NEAR(second.velocityX, (second.x - first.x) * 40, 1e-3);
}

// A TUIO client drops a frame whose fseq is not above the last one's, so runs back to back
// must go on counting up where the one before stopped.
TEST(RemoteProgram, RunsBackToBackAreOneStreamWhoseFramesKeepCountingUp) {
    const int socketFd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(12364);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Each command is a process of its own, so nothing held in memory can carry the frame number
    // from one to the next.
    for (const char* command :
         {"cursor 0.5 0.5", "gesture line --seconds 0.05 --fps 1000", "cursor 0.25 0.75 --id 2"}) {
        ASSERT_EQ(runRemote(std::string("--port 12364 ") + command).status, 0) << command;
    }
    // One checker reads all three runs: had a later run begun at or below the last fseq, this
    // would be a breach.
    tuio::StreamChecker checker;
    char buffer[65536];
    ssize_t size;
    while ((size = recv(socketFd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        checker.take(buffer, std::size_t(size));
    }
    close(socketFd);
    EXPECT_EQ(checker.problems(), std::vector<std::string>{});
    // A touch is two frames, one down and one lifting. The line has 0.05 times 1000 = 50 frames
    // and its lifting one, so 55 come in all.
    EXPECT_EQ(checker.frames().size(), 2u + 51u + 2u);
}

TEST(RemoteProgram, HelpShowsEveryCommandWithExamplesAndBadWordsGiveStatusTwo) {
    const shellrun::Result help = runRemote("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"gesture eight|circle|line", "cursor X Y", "tilt Q W E", "clear", "replay FILE", "--host",
          "--port", "--ttl N", "Examples:", "embertrail-remote gesture eight\n"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    const shellrun::Result bad = runRemote("gesture square");
    // Status 2 stands for words that cannot be understood. The explanation goes to the error
    // stream and points to --help, and the normal output stays empty.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("eight, circle or line"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("--help"), std::string::npos) << bad.err;

    // The command line is valid here and only the work fails, which gives status 1 instead of 2.
    const shellrun::Result missing = runRemote("--port 12364 replay /nonexistent/moves.txt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read /nonexistent/moves.txt"), std::string::npos);
}

// A member of a group that reads the TTL each datagram arrived with.
class GroupMember {
public:
    // Joins the group on construction, so a member must exist before the datagrams it is to see
    // are sent.
    GroupMember(const std::string& group, int port) {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(std::uint16_t(port));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        ip_mreq membership{};
        inet_pton(AF_INET, group.c_str(), &membership.imr_multiaddr);
        // With no interface named, the kernel picks one by its routes; in the test below the
        // multicast route leads to the loopback.
        membership.imr_interface.s_addr = htonl(INADDR_ANY);
        const int on = 1;
        // The checks run left to right and stop at the first failure, so no later call works on a
        // socket that failed an earlier step. IP_RECVTTL is what makes the kernel attach the TTL
        // to each datagram; without it nextTtl would find none.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0 ||
            setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0) {
            throw std::runtime_error("cannot join " + group);
        }
    }
    ~GroupMember() { close(fd); }
    // A copy would close the same descriptor a second time.
    GroupMember(const GroupMember&) = delete;
    GroupMember& operator=(const GroupMember&) = delete;

    //! The TTL of the next datagram, or -1 when none comes within seconds.
    int nextTtl(int seconds) const {
        pollfd waiting{fd, POLLIN, 0};
        // poll counts in milliseconds. It returns 0 on a timeout and -1 on an error, and both end
        // as -1 here.
        if (poll(&waiting, 1, seconds * 1000) != 1) return -1;
        char data[4096];
        iovec bytes{data, sizeof data};
        // CMSG_SPACE counts the header and padding around the int as well as the int itself.
        char control[CMSG_SPACE(sizeof(int))];
        msghdr header{};
        header.msg_iov = &bytes;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // Takes one datagram off the queue per call. Its bytes are read but not used; the TTL
        // comes in the control data.
        if (recvmsg(fd, &header, 0) < 0) return -1;
        for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
            if (part->cmsg_level == IPPROTO_IP && part->cmsg_type == IP_TTL) {
                int ttl;
                // Copied byte by byte, since CMSG_DATA does not promise an address aligned for an
                // int.
                std::memcpy(&ttl, CMSG_DATA(part), sizeof ttl);
                return ttl;
            }
        }
        return -1;
    }

private:
    int fd = -1;
};

TEST(RemoteProgram, ToAMulticastGroupItSendsWithTheTtlAskedAndOneUnlessAsked) {
    // Where network namespaces cannot be made, the test is skipped with the reason instead of
    // failing.
    const std::string why = netns::whyUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    // A host of its own whose multicast goes out on its loopback, where it also comes back in.
    netns::Namespace host("ttl");
    // A loopback device does not normally carry multicast, so it needs both the flag and a route
    // for the whole multicast range.
    host.ip({"link set lo multicast on", "route add 224.0.0.0/4 dev lo"});
    const std::string group = "239.255.0.18";
    std::unique_ptr<GroupMember> member;
    // A socket belongs to the namespace it was created in, so the member is built inside, yet can
    // be read from outside afterwards. The pointer lets it outlive the lambda, as it cannot be
    // copied out.
    host.runInside([&] { member = std::make_unique<GroupMember>(group, 12365); });

    // The default comes first, with no option at all, and must equal the explicit 1 at the end.
    const struct {
        const char* options;
        int ttl;
    } cases[] = {{"", 1}, {"--ttl 7", 7}, {"--ttl=255", 255}, {"--ttl 1", 1}};
    for (const auto& c : cases) {
        const shellrun::Result run =
            shellrun::run(host.shell(std::string(REMOTE_BINARY) + " --host " + group +
                                     " --port 12365 " + c.options + " clear"));
        ASSERT_EQ(run.status, 0) << c.options << ": " << run.err;
        EXPECT_EQ(run.out, "embertrail-remote: sent a clear to " + group + ":12365\n");
        // Each run sends one datagram and each call takes one, so every TTL read belongs to the
        // command just run.
        EXPECT_EQ(member->nextTtl(10), c.ttl) << c.options;
    }
}

}  // namespace
