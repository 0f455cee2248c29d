// The receiver over real UDP datagrams on 127.0.0.1.
#include <gtest/gtest.h>
#include <ip/IpEndpointName.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ofxOscReceiver.h"
#include "osc_packets.h"
#include "osc_udp.h"
#include "text_counts.h"

using namespace oscpackets;

namespace {

// Generous: a loaded machine still delivers a loopback datagram well within this.
const auto patience = std::chrono::seconds(10);

bool waitForMessage(ofxOscReceiver& receiver) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!receiver.hasWaitingMessages()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

//! The next message, waited for; an empty address when none came.
ofxOscMessage nextMessage(ofxOscReceiver& receiver) {
    ofxOscMessage m;
    if (waitForMessage(receiver)) receiver.getNextMessage(&m);
    return m;
}

class Receiver : public ::testing::Test {
protected:
    void SetUp() override {
        port = oscudp::freePort();
        receiver = std::make_unique<ofxOscReceiver>();
        receiver->setup(port);
    }

    int port = 0;
    std::unique_ptr<ofxOscReceiver> receiver;
    oscudp::Socket sender;
};

TEST_F(Receiver, QueuesADatagramsMessageWithItsSender) {
    ofxOscMessage untouched;
    untouched.setAddress("/untouched");
    EXPECT_FALSE(receiver->hasWaitingMessages());
    EXPECT_FALSE(receiver->getNextMessage(&untouched));
    EXPECT_EQ(untouched.getAddress(), "/untouched");

    sender.sendTo(port, tuioSet(7, 0.5f, 0.25f));
    const ofxOscMessage m = nextMessage(*receiver);
    EXPECT_EQ(m.getAddress(), "/tuio/2Dcur");
    EXPECT_EQ(m.getNumArgs(), 7);
    EXPECT_EQ(m.getArgAsInt32(1), 7);
    EXPECT_EQ(m.getArgAsFloat(2), 0.5f);
    EXPECT_EQ(m.getRemoteIp(), "127.0.0.1");
    EXPECT_EQ(m.getRemotePort(), sender.port());
    EXPECT_FALSE(receiver->hasWaitingMessages());
}

TEST_F(Receiver, TakesDatagramsAndBundleElementsInOrderWithoutWaitingForTimeTags) {
    sender.sendTo(port, message("/1", ""));
    sender.sendTo(port, bundle({message("/2", ""), bundle({message("/3", "")}, farFuture()),
                                message("/4", "")},
                               farFuture()));
    sender.sendTo(port, message("/5", ""));
    for (const char* expected : {"/1", "/2", "/3", "/4", "/5"}) {
        EXPECT_EQ(nextMessage(*receiver).getAddress(), expected);
    }
}

TEST_F(Receiver, HandlesA4096BytePacketInFullAndDropsALongerDatagram) {
    // The address and type tags take 12 bytes; the string argument and its NUL the rest.
    const std::string text(4096 - 12 - 4, 'x');
    const std::string largest = message("/big", "s", str(text));
    ASSERT_EQ(largest.size(), 4096u);
    sender.sendTo(port, largest);
    const ofxOscMessage m = nextMessage(*receiver);
    EXPECT_EQ(m.getAddress(), "/big");
    EXPECT_EQ(m.getArgAsString(0), text);

    sender.sendTo(port, message("/bigger", "s", str(text + "yyyy")));
    sender.sendTo(port, message("/after", ""));
    EXPECT_EQ(nextMessage(*receiver).getAddress(), "/after");
}

TEST_F(Receiver, GoesOnAnsweringAfterEveryKindOfMalformedDatagram) {
    // The element size 0xFFFFFFFC among these once kept the receive thread busy for good.
    for (const Malformed& bad : malformedPackets()) sender.sendTo(port, bad.bytes);
    sender.sendTo(port, "");
    sender.sendTo(port, message("/still", ""));
    EXPECT_EQ(nextMessage(*receiver).getAddress(), "/still");
    EXPECT_FALSE(receiver->hasWaitingMessages());
}

TEST_F(Receiver, ShutsDownWithMessagesQueuedAndFreesThePort) {
    for (int i = 0; i < 20; ++i) sender.sendTo(port, message("/queued", "i", i32(i)));
    ASSERT_TRUE(waitForMessage(*receiver));
    receiver.reset();
    const oscudp::Socket again(port);
    EXPECT_TRUE(again.isBound());
}

// The CPU time, in seconds, of each thread of this process named name, by thread id. A thread
// just joined may still be listed for a moment.
std::map<std::string, double> cpuOfThreadsNamed(const std::string& name) {
    std::map<std::string, double> found;
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (!std::getline(comm, threadName) || threadName != name) continue;
        std::ifstream stat(task.path() / "stat");
        const std::string text((std::istreambuf_iterator<char>(stat)),
                               std::istreambuf_iterator<char>());
        // The fields after the name: the state, then utime and stime at the 12th and 13th.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::vector<std::string> field;
        for (std::string word; fields >> word;) field.push_back(word);
        if (field.size() < 13) continue;
        found[task.path().filename().string()] =
            double(std::stoull(field[11]) + std::stoull(field[12])) / ticksPerSecond;
    }
    return found;
}

TEST_F(Receiver, WaitsWithoutSpendingTheProcessorWhileNothingArrives) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (cpuOfThreadsNamed("osc-receive").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::map<std::string, double> before = cpuOfThreadsNamed("osc-receive");
    ASSERT_FALSE(before.empty()) << "no receive thread named osc-receive";
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::map<std::string, double> after = cpuOfThreadsNamed("osc-receive");
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double spent = 0;
    for (const auto& [thread, seconds] : after) {
        if (before.count(thread) != 0) spent += seconds - before.at(thread);
    }
    // A thread that polls without waiting takes a whole core, a waiting one next to nothing:
    // a tenth of the time leaves a wide margin either way.
    EXPECT_LT(spent, wall / 10) << "the idle receive thread used " << std::fixed
                                << std::setprecision(2) << spent << " s of CPU in " << wall << " s";
}

TEST(ReceiverStart, StopsCleanlyEvenRightAfterItStarted) {
    // A stop requested before the thread has begun waiting must not be lost.
    const int port = oscudp::freePort();
    for (int i = 0; i < 200; ++i) {
        ofxOscReceiver receiver;
        receiver.setup(port);
    }
    const oscudp::Socket again(port);
    EXPECT_TRUE(again.isBound());
}

// The contracts the header states, checked in the test and sanitizer builds: a second feeder
// beside the running receive thread ends the process, saying which contract it broke.
TEST(ReceiverContract, FeedingBytesWhileListeningEndsTheProcessWithTheContract) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string bytes = oscpackets::message("/x", "i", oscpackets::i32(1));
    EXPECT_DEATH(
        {
            ofxOscReceiver receiver;
            receiver.setup(oscudp::freePort());
            receiver.takePacket(bytes.data(), bytes.size(), IpEndpointName(127, 0, 0, 1, 9));
        },
        "contract broken: ofxOscReceiver::takePacket: not while listening");
}

TEST(ReceiverStart, APortAlreadyTakenFailsWithTheReason) {
    const oscudp::Socket holder;
    ofxOscReceiver receiver;
    try {
        receiver.setup(holder.port());
        FAIL() << "setup on a taken port did not throw";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), "unable to bind udp socket on port " +
                                      std::to_string(holder.port()) + ": Address already in use\n");
    }
    EXPECT_FALSE(receiver.hasWaitingMessages());
}

// The receive thread's wait fails when the socket's descriptor has gone: closed under it, then
// woken by a signal so that its next wait sees the closed descriptor.
TEST(ReceiverWait, AFailedWaitIsSaidOnceAndTheReceiverStillShutsDown) {
#if defined(__SANITIZE_THREAD__)
    // Closing the descriptor under the thread that reads it is this test's own race, which
    // ThreadSanitizer rightly reports; the plain and address-sanitized builds run it.
    GTEST_SKIP() << "closes the socket under the receive thread on purpose";
#endif
    struct sigaction wake {};
    wake.sa_handler = [](int) {};
    sigemptyset(&wake.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &wake, &previous), 0);

    char errorsPath[] = "/tmp/osc_receiver_errorsXXXXXX";
    const int errorsFd = mkstemp(errorsPath);
    ASSERT_GE(errorsFd, 0);
    std::fflush(stderr);
    const int savedStderr = dup(2);
    dup2(errorsFd, 2);

    const int port = oscudp::freePort();
    auto receiver = std::make_unique<ofxOscReceiver>();
    receiver->setup(port);

    // Only the receive thread may take the signal.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    int socketFd = -1;
    for (int fd = 3; fd < 1024 && socketFd < 0; ++fd) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == port) {
            socketFd = fd;
        }
    }
    ASSERT_GE(socketFd, 0);
    close(socketFd);

    // Read through the descriptor already open: a file opened now could take the closed
    // socket's number while the receive thread still waits on it.
    const auto readErrors = [&] {
        char text[512];
        const ssize_t length = pread(errorsFd, text, sizeof text, 0);
        return std::string(text, length > 0 ? std::size_t(length) : 0);
    };
    const std::string said =
        "ofxOscReceiver: poll failed; no more OSC messages will be received\n";
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (readErrors().find(said) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        kill(getpid(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(receiver->hasWaitingMessages());
    receiver.reset();
    // Once; what other tests in this process left unsaid may come with it.
    EXPECT_EQ(textcounts::occurrences(readErrors(), said), 1u) << readErrors();

    dup2(savedStderr, 2);
    close(savedStderr);
    close(errorsFd);
    std::remove(errorsPath);
    pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
