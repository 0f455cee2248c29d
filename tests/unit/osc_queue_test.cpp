// The receiver's queue on its own: first in, first out through backlogs that grow and empty,
// and the bound on the memory it holds.
#include <gtest/gtest.h>
#include <ip/IpEndpointName.h>
#include <malloc.h>

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ofxOscMessageQueue.h"
#include "ofxOscReceiver.h"
#include "ofxOscUdpSocket.h"
#include "osc_packets.h"

namespace {

// Message number n: its number, and a string whose length cycles from empty past any short
// string's inline storage, with now and then one as long as a datagram allows.
ofxOscMessage numbered(int n) {
    ofxOscMessage m;
    m.setAddress(n % 2 ? "/odd" : "/an/even/address/longer/than/inline");
    m.addIntArg(n);
    const std::size_t length = n % 97 == 0 ? 4000 : std::size_t(n % 7) * 9;
    m.addStringArg(std::string(length, char('a' + n % 26)));
    m.addFloatArg(float(n) / 4);
    m.setRemoteEndpoint("192.168.1." + std::to_string(n % 256), 1000 + n);
    return m;
}

void expectNumbered(const ofxOscMessage& m, int n) {
    const ofxOscMessage expected = numbered(n);
    ASSERT_EQ(m.getNumArgs(), 3) << "message " << n;
    EXPECT_EQ(m.getArgAsInt32(0), n);
    EXPECT_EQ(m.getAddress(), expected.getAddress()) << "message " << n;
    EXPECT_EQ(m.getArgAsString(1), expected.getArgAsString(1)) << "message " << n;
    EXPECT_EQ(m.getArgAsFloat(2), float(n) / 4);
    EXPECT_EQ(m.getRemoteIp(), expected.getRemoteIp());
    EXPECT_EQ(m.getRemotePort(), 1000 + n);
    // Nothing of an earlier message built in the same storage is left in it.
    EXPECT_EQ(m.heldBytes(), expected.heldBytes()) << "message " << n;
}

TEST(OscQueue, KeepsArrivalOrderWhileItsStorageWrapsGrowsAndIsGivenBack) {
    struct Step {
        int append;
        int take;  // -1: everything queued
    };
    // Takes that leave the oldest message in the middle of the storage before it grows or
    // moves down, a backlog past the size it keeps once empty, and a queue that empties and
    // fills again.
    std::vector<Step> steps = {{10, 3},      {70, 50}, {200, 100}, {1000, -1},
                               {2000, 1900}, {3, -1},  {1, 1},     {90, 80}};
    // A short backlog that never empties, while many times the storage passes through it.
    steps.insert(steps.end(), 300, Step{50, 49});
    steps.push_back({40, -1});
    ofxOscMessageQueue queue;
    std::deque<int> expected;
    int next = 0;
    for (const Step& step : steps) {
        for (int i = 0; i < step.append; ++i) {
            ASSERT_EQ(queue.append(numbered(next)), ofxOscRefusal::none);
            expected.push_back(next++);
        }
        const int take = step.take < 0 ? int(expected.size()) : step.take;
        for (int i = 0; i < take; ++i) {
            ofxOscMessage m;
            ASSERT_TRUE(queue.takeOldest(&m));
            expectNumbered(m, expected.front());
            expected.pop_front();
        }
        ASSERT_EQ(queue.size(), expected.size());
    }
    EXPECT_EQ(queue.heldBytes(), 0u);
    ofxOscMessage untouched;
    untouched.addIntArg(-1);
    EXPECT_FALSE(queue.takeOldest(&untouched));
    EXPECT_EQ(untouched.getNumArgs(), 1);
}

TEST(OscQueue, ATakeAppendsToWhatTheTargetHoldsAndClearDropsEverything) {
    ofxOscMessageQueue queue;
    queue.append(numbered(5));
    queue.append(numbered(6));
    ofxOscMessage target;
    target.addStringArg("held before");
    ASSERT_TRUE(queue.takeOldest(&target));
    ASSERT_EQ(target.getNumArgs(), 4);
    EXPECT_EQ(target.getArgAsString(0), "held before");
    EXPECT_EQ(target.getArgAsInt32(1), 5);
    EXPECT_EQ(target.getArgAsString(2), numbered(5).getArgAsString(1));

    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_FALSE(queue.hasMessages());
    queue.append(numbered(7));
    ofxOscMessage m;
    ASSERT_TRUE(queue.takeOldest(&m));
    expectNumbered(m, 7);
}

// A message that holds exactly bytes, as the queue counts them: its one string argument made up
// to the size.
ofxOscMessage messageHolding(std::size_t bytes) {
    ofxOscMessage m;
    m.setAddress("/s");
    m.addStringArg("");
    const std::size_t bare = m.heldBytes();
    m.clear();
    m.setAddress("/s");
    m.addStringArg(std::string(bytes - bare, 'x'));
    EXPECT_EQ(m.heldBytes(), bytes);
    return m;
}

TEST(OscQueue, AMessageThatFillsTheByteBoundExactlyIsKeptAndOneByteMoreIsDropped) {
    const std::size_t mebibyte = std::size_t(1) << 20;
    const std::size_t last = 4096;
    const struct {
        const char* what;
        std::size_t heldBefore;
        bool kept;
    } cases[] = {
        {"to the byte", ofxOscMaxQueuedBytes - last, true},
        {"one byte over", ofxOscMaxQueuedBytes - last + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ofxOscMessageQueue queue;
        while (c.heldBefore - queue.heldBytes() >= 2 * mebibyte) {
            const std::size_t held = queue.heldBytes();
            ASSERT_EQ(queue.append(messageHolding(mebibyte)), ofxOscRefusal::none);
            ASSERT_EQ(queue.heldBytes(), held + mebibyte);
        }
        ASSERT_EQ(queue.append(messageHolding(c.heldBefore - queue.heldBytes())),
                  ofxOscRefusal::none);
        ASSERT_EQ(queue.heldBytes(), c.heldBefore);
        const std::size_t queued = queue.size();

        EXPECT_EQ(queue.append(messageHolding(last)),
                  c.kept ? ofxOscRefusal::none : ofxOscRefusal::fullByBytes);
        EXPECT_EQ(queue.size(), queued + (c.kept ? 1 : 0));
        EXPECT_EQ(queue.heldBytes(), c.heldBefore + (c.kept ? last : 0));
    }
}

TEST(OscQueue, AFloodOfLongStringsReachesTheByteBoundLongBeforeTheCount) {
    // Strings as long as a datagram allows, some 4 000 of which fill the bound; a flood of
    // int32s would pass the same test with the strings left out of the count.
    const std::size_t length = 4000;
    const std::size_t offered = 6000;
    ASSERT_LT(offered, ofxOscMaxQueuedMessages);
    ASSERT_GT(offered * length, ofxOscMaxQueuedBytes);
    ofxOscMessageQueue queue;
    std::size_t refused = 0;
    for (std::size_t i = 0; i < offered; ++i) {
        ofxOscMessage m;
        m.setAddress("/text");
        m.addStringArg(std::string(length, char('a' + i % 26)));
        refused += queue.append(std::move(m)) == ofxOscRefusal::fullByBytes;
    }
    EXPECT_GT(refused, 0u) << "the bound never met " << offered * length
                           << " characters of strings";
    EXPECT_EQ(queue.size() + refused, offered);
    // The characters alone of what it kept stay within the bound.
    EXPECT_LE(queue.size() * length, ofxOscMaxQueuedBytes);
    EXPECT_GT(queue.size() * length, ofxOscMaxQueuedBytes - ofxOscMaxQueuedBytes / 8);
}

// The largest datagram of int32s: 4 bytes of address, 820 of type tags, 818 arguments.
std::string largestIntsDatagram(std::int32_t first) {
    std::string arguments;
    for (std::int32_t i = 0; i < 818; ++i) arguments += oscpackets::i32(first + i);
    return oscpackets::message("/i", std::string(818, 'i'), arguments);
}

// The heap this process has taken from the allocator; 0 where the allocator is not glibc's,
// as under AddressSanitizer.
std::size_t heapInUse() { return mallinfo2().uordblks; }

TEST(OscQueue, AFloodOfLargeMessagesStaysUnderTheByteBoundAndADrainMakesRoomAgain) {
    const std::string datagram = largestIntsDatagram(0);
    ASSERT_EQ(datagram.size(), 4096u);
    const IpEndpointName sender(127, 0, 0, 1, 50000);
    ofxOscReceiver receiver;
    const std::size_t heapBefore = heapInUse();
    // Each holds some 10 KiB: about 1 700 fit, so 2 500 go past the bound and stay far below
    // the count's.
    const std::size_t offered = 2500;
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < offered; ++i) {
        receiver.takePacket(datagram.data(), datagram.size(), sender);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::size_t queued = receiver.getNumWaitingMessages();
    const std::size_t heapAfter = heapInUse();
    EXPECT_LT(queued, offered);
    EXPECT_GT(queued, offered / 2);
    EXPECT_EQ(queued + receiver.getNumDroppedMessages(), offered);
    // What is counted is what the heap holds: the queue's own blocks add a little.
    if (heapBefore > 0) {
        EXPECT_LT(heapAfter - heapBefore, ofxOscMaxQueuedBytes + ofxOscMaxQueuedBytes / 16);
        EXPECT_GT(heapAfter - heapBefore, ofxOscMaxQueuedBytes - ofxOscMaxQueuedBytes / 16);
    }
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "ofxOscReceiver: queue full at 16 MiB, dropped 1 message\n");

    // Every message taken gives its bytes back: the queue fills as far again.
    ofxOscMessage m;
    ASSERT_TRUE(receiver.getNextMessage(&m));
    EXPECT_EQ(m.getNumArgs(), 818);
    EXPECT_EQ(m.getArgAsInt32(817), 817);
    while (receiver.getNextMessage(&m)) m = ofxOscMessage();
    m = ofxOscMessage();
    // Taken, they hold nothing: the queue keeps no large message's memory for the next.
    if (heapBefore > 0) {
        EXPECT_LT(heapInUse() - heapBefore, ofxOscMaxQueuedBytes / 16);
    }
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < offered; ++i) {
        receiver.takePacket(datagram.data(), datagram.size(), sender);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(receiver.getNumWaitingMessages(), queued);
    if (heapBefore == 0) {
        GTEST_SKIP() << "the allocator says nothing of its heap (as under the sanitizers): the "
                        "check that the bytes counted are the bytes the heap holds was left out";
    }
}

// The one-thread seams the headers state, checked in the test and sanitizer builds: the socket's
// buffer is its receive thread's, the queue has one consumer, and what is staged is its
// producer's until queued. A second thread at any of them ends the process with the contract.
TEST(ReceivePathContract, ASecondThreadAtAOneThreadSeamEndsTheProcessWithTheContract) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto onAnotherThread = [](const std::function<void()>& call) {
        std::thread(call).join();
    };
    const struct {
        const char* seam;
        std::function<void()> misuse;
    } cases[] = {
        {"ofxOscUdpSocket::wait: the receive thread",
         [&] {
             ofxOscUdpSocket socket(0);
             socket.receive(64);
             onAnotherThread([&] { socket.wait(std::chrono::milliseconds(0)); });
         }},
        {"ofxOscMessageQueue::takeOldest: the consumer's thread",
         [&] {
             ofxOscMessageQueue queue;
             queue.append(numbered(1));
             queue.hasMessages();
             onAnotherThread([&] {
                 ofxOscMessage m;
                 queue.takeOldest(&m);
             });
         }},
        {"ofxOscMessageQueue::queueStaged: the producer's thread",
         [&] {
             ofxOscMessageQueue queue;
             queue.stage().message = numbered(1);
             onAnotherThread([&] { queue.queueStaged(); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seam);
        EXPECT_DEATH(c.misuse(), std::string("contract broken: ") + c.seam);
    }
}

}  // namespace
