// A sender faster than the frames: the receive queue's bound, and a drain that takes only what
// was queued when it began. Bytes go down the receiver's own packet path, and for the threaded
// case over real UDP on 127.0.0.1.
#include <ip/IpEndpointName.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ofAppRunner.h"
#include "ofxOscMessageQueue.h"
#include "osc_packets.h"
#include "osc_udp.h"
#include "text_counts.h"
#include "testApp.h"

namespace {

using namespace oscpackets;
using Clock = std::chrono::steady_clock;

const IpEndpointName localSender(127, 0, 0, 1, 50000);

void feed(ofxOscReceiver& receiver, const std::string& packet) {
    receiver.takePacket(packet.data(), packet.size(), localSender);
}

std::string accelerometer(float q) {
    return message("/msaremote/accelerometer", "fff", f32(q) + f32(0) + f32(0));
}

std::size_t linesWith(const std::string& text, const std::string& word) {
    return textcounts::occurrences(text, word);
}

// Every descriptor of this process and what it refers to.
std::map<std::string, std::string> openDescriptors() {
    std::map<std::string, std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error) open[entry.path().filename().string()] = target.string();
    }
    return open;
}

std::size_t threadsNamed(const std::string& name) {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        std::getline(comm, taskName);
        if (taskName == name) ++count;
    }
    return count;
}

class WindowOfTheRunner : public ::testing::Test {
protected:
    WindowOfTheRunner() {
        ofGetRunnerState().width = 1000;
        ofGetRunnerState().height = 1000;
    }
    ~WindowOfTheRunner() override { ofGetRunnerState() = ofRunnerState{}; }
};

// Every cursor it is dragged to brings the next one in before the drain has moved on, as a
// sender would that is always faster than the drain. The cap keeps a drain without a bound
// from hanging the test.
class OutpacedApp : public testApp {
public:
    void mouseDragged(int x, int y, int button) override {
        testApp::mouseDragged(x, y, button);
        drags.push_back(x);
        if (nextCursor < cap) {
            feed(receiver, tuioSet(nextCursor, float(nextCursor) / 1000, 0.5f));
            ++nextCursor;
        }
    }

    static constexpr int cap = 100000;
    int nextCursor = 0;
    std::vector<int> drags;
};

using BoundedDrain = WindowOfTheRunner;

TEST_F(BoundedDrain, TakesOnlyWhatWasQueuedWhenItBeganAndLosesNothing) {
    OutpacedApp app;
    const int queuedAtFirst = 10;
    for (; app.nextCursor < queuedAtFirst; ++app.nextCursor) {
        feed(app.receiver, tuioSet(app.nextCursor, float(app.nextCursor) / 1000, 0.5f));
    }
    testing::internal::CaptureStdout();
    for (int frame = 1; frame <= 5; ++frame) {
        app.update();
        // Each cursor handled queued one more, which waits for the next frame.
        EXPECT_EQ(app.drags.size(), std::size_t(frame * queuedAtFirst));
        EXPECT_EQ(app.receiver.getNumWaitingMessages(), std::size_t(queuedAtFirst));
    }
    testing::internal::GetCapturedStdout();
    // In order, one column per cursor id: none lost, none taken twice.
    for (std::size_t i = 0; i < app.drags.size(); ++i) EXPECT_EQ(app.drags[i], int(i));
    EXPECT_EQ(app.pts.size(), app.drags.size());
}

using QueueBound = WindowOfTheRunner;

TEST_F(QueueBound, DropsAndCountsPastTheBoundAndSaysSoAtMostOnceASecond) {
    ofxOscReceiver receiver;
    const std::string packet = accelerometer(0.5f);
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < ofxOscMaxQueuedMessages; ++i) feed(receiver, packet);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(receiver.getNumDroppedMessages(), 0u);

    // A bundle of five past the bound: every one dropped, said at once in one line for the
    // datagram.
    testing::internal::CaptureStderr();
    const auto firstDrop = Clock::now();
    feed(receiver, bundle({packet, packet, packet, packet, packet}));
    for (int i = 0; i < 20; ++i) feed(receiver, packet);
    std::string said = testing::internal::GetCapturedStderr();
    const bool withinTheSecond = Clock::now() - firstDrop < std::chrono::milliseconds(900);
    EXPECT_EQ(receiver.getNumWaitingMessages(), ofxOscMaxQueuedMessages);
    EXPECT_EQ(receiver.getNumDroppedMessages(), 25u);
    // Said at once; the rest of the burst waits for a second to have passed.
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "ofxOscReceiver: queue full at 16384 messages, dropped 5 messages\n");
    if (withinTheSecond) {
        EXPECT_EQ(linesWith(said, "\n"), 1u);
    }

    // A second later the next datagram says how many went since, even one that finds room.
    ofxOscMessage oldest;
    ASSERT_TRUE(receiver.getNextMessage(&oldest));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    testing::internal::CaptureStderr();
    feed(receiver, packet);
    said = testing::internal::GetCapturedStderr();
    if (withinTheSecond) {
        EXPECT_EQ(said, "ofxOscReceiver: queue full at 16384 messages, dropped 20 messages\n");
    }
    // It found the room that the take made.
    EXPECT_EQ(receiver.getNumWaitingMessages(), ofxOscMaxQueuedMessages);
    EXPECT_EQ(receiver.getNumDroppedMessages(), 25u);
    if (!withinTheSecond) {
        GTEST_SKIP() << "the burst took over 0.9 s on this machine, so its tail may rightly have "
                        "been said within it: the checks of the lines said were left out";
    }
}

// The bound is what one frame's drain may take under a flood, and it must still hold a whole
// second of a tracker's stream queued while a frame stalls: 60 bundles of 32 cursors, each with
// its "alive" and "fseq".
TEST_F(QueueBound, HoldsASecondOfATrackersStreamWhileAFrameStalls) {
    testApp app;
    const int bundles = 60;
    const int cursors = 32;
    std::string aliveIds;
    for (int id = 0; id < cursors; ++id) aliveIds += i32(id);
    testing::internal::CaptureStderr();
    for (int b = 0; b < bundles; ++b) {
        std::string frame = std::string("#bundle", 8) + immediately();
        const auto add = [&frame](const std::string& element) {
            frame += word(std::uint32_t(element.size())) + element;
        };
        add(message("/tuio/2Dcur", "s" + std::string(cursors, 'i'), str("alive") + aliveIds));
        for (int id = 0; id < cursors; ++id) add(tuioSet(id, float(b) / bundles, 0.5f));
        add(message("/tuio/2Dcur", "si", str("fseq") + i32(b + 1)));
        feed(app.receiver, frame);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(app.receiver.getNumDroppedMessages(), 0u);
    testing::internal::CaptureStdout();
    app.update();
    EXPECT_EQ(linesWith(testing::internal::GetCapturedStdout(), "\n"),
              std::size_t(bundles * cursors));
    EXPECT_EQ(app.pts.size(), std::size_t(bundles * cursors));
}

TEST_F(QueueBound, ADrainMakesRoomAgain) {
    testApp app;
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < ofxOscMaxQueuedMessages + 100; ++i) {
        feed(app.receiver, accelerometer(float(i)));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(said, "dropped"), 1u);
    EXPECT_EQ(app.receiver.getNumDroppedMessages(), 100u);

    // A frame's share an update, in order.
    for (std::size_t taken = 0; taken < ofxOscMaxQueuedMessages; taken += oscMessagesPerFrame) {
        testing::internal::CaptureStdout();
        app.update();
        const std::string echoed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(linesWith(echoed, "\n"), oscMessagesPerFrame);
        EXPECT_EQ(app.q, float(taken + oscMessagesPerFrame - 1));
    }
    // The last one kept is the last one that found room.
    EXPECT_EQ(app.q, float(ofxOscMaxQueuedMessages - 1));
    feed(app.receiver, accelerometer(-1));
    EXPECT_EQ(app.receiver.getNumWaitingMessages(), 1u);
}

// A real receive thread fed over loopback as fast as one thread sends, drained frame by frame
// meanwhile: every update ends, and what arrives arrives in order. Run under ThreadSanitizer
// as well.
TEST_F(QueueBound, UpdatesKeepEndingInOrderUnderARealSender) {
    const int port = oscudp::freePort();
    testApp app;
    app.receiver.setup(port);
    const int datagrams = 50000;
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        const oscudp::Socket socket;
        for (int i = 1; i <= datagrams; ++i) {
            try {
                socket.sendTo(port, accelerometer(float(i)));
            } catch (const std::exception&) {
                // A full send buffer; the receiver may lose datagrams, never reorder them.
            }
        }
        sending = false;
    });

    testing::internal::CaptureStdout();
    const auto start = Clock::now();
    int updates = 0;
    float last = 0;
    bool inOrder = true;
    while ((sending || app.receiver.hasWaitingMessages()) &&
           Clock::now() - start < std::chrono::seconds(60)) {
        app.update();
        ++updates;
        inOrder = inOrder && app.q >= last;
        last = app.q;
    }
    sender.join();
    testing::internal::GetCapturedStdout();
    std::cout << updates << " updates while " << datagrams << " datagrams were sent; the last "
              << "one handled was number " << last << std::endl;
    EXPECT_TRUE(inOrder);
    EXPECT_GT(updates, 1);
    EXPECT_GT(last, 0);
}

// Under LeakSanitizer in the sanitizer build: the messages still queued are freed with the
// receiver, its thread has ended and its socket and wake-up pipe are closed.
TEST(Shutdown, WithMessagesStillQueuedLeavesNoThreadNorDescriptor) {
    const std::map<std::string, std::string> before = openDescriptors();
    const int port = oscudp::freePort();
    auto app = std::make_unique<testApp>();
    app->receiver.setup(port);
    {
        const oscudp::Socket sender;
        for (int i = 0; i < 200; ++i) sender.sendTo(port, accelerometer(float(i)));
    }
    const auto start = Clock::now();
    while (app->receiver.getNumWaitingMessages() < 100 &&
           Clock::now() - start < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(app->receiver.getNumWaitingMessages(), 100u);
    // Named before it first waits, so by now.
    EXPECT_EQ(threadsNamed("osc-receive"), 1u);

    app.reset();
    // The join returns once the thread has let go of its memory, a moment before the kernel
    // takes it off the process's task list.
    const auto joined = Clock::now();
    while (threadsNamed("osc-receive") > 0 && Clock::now() - joined < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(threadsNamed("osc-receive"), 0u);
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
