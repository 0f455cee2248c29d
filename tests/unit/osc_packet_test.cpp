// The receive path without a socket: packet bytes through the checks and the listener into the
// queue, as the receive thread hands them over.
#include <gtest/gtest.h>
#include <ip/IpEndpointName.h>

#include <string>
#include <vector>

#include "ofxOscMessageQueue.h"
#include "ofxOscPacketListener.h"
#include "osc_packets.h"

using namespace oscpackets;

namespace {

class PacketPath : public ::testing::Test {
protected:
    void feed(const std::string& bytes) {
        const GuardedBytes guarded(bytes);
        listener.takePacket(guarded.data(), guarded.size(), sender);
    }

    //! Everything queued so far, oldest first.
    std::vector<ofxOscMessage> drain() {
        std::vector<ofxOscMessage> taken;
        ofxOscMessage next;
        while (queue.takeOldest(&next)) {
            taken.push_back(next);
            next = ofxOscMessage();
        }
        return taken;
    }

    std::vector<std::string> drainAddresses() {
        std::vector<std::string> addresses;
        for (const ofxOscMessage& m : drain()) addresses.push_back(m.getAddress());
        return addresses;
    }

    const IpEndpointName sender{127, 0, 0, 1, 54321};
    ofxOscMessageQueue queue;
    ofxOscPacketListener listener{queue};
};

TEST_F(PacketPath, AMessageKeepsItsAddressArgumentsAndSender) {
    feed(message("/tuio/2Dcur", "sifs", str("set") + i32(-7) + f32(0.25f) + str("")));
    const std::vector<ofxOscMessage> taken = drain();
    ASSERT_EQ(taken.size(), 1u);
    const ofxOscMessage& m = taken[0];
    EXPECT_EQ(m.getAddress(), "/tuio/2Dcur");
    EXPECT_EQ(m.getRemoteIp(), "127.0.0.1");
    EXPECT_EQ(m.getRemotePort(), 54321);
    ASSERT_EQ(m.getNumArgs(), 4);
    EXPECT_EQ(m.getArgType(0), OFXOSC_TYPE_STRING);
    EXPECT_EQ(m.getArgAsString(0), "set");
    EXPECT_EQ(m.getArgType(1), OFXOSC_TYPE_INT32);
    EXPECT_EQ(m.getArgAsInt32(1), -7);
    EXPECT_EQ(m.getArgType(2), OFXOSC_TYPE_FLOAT);
    EXPECT_EQ(m.getArgAsFloat(2), 0.25f);
    EXPECT_EQ(m.getArgAsString(3), "");
}

TEST_F(PacketPath, MessagesWithoutArgumentsAndEmptyBundlesAreWellFormed) {
    feed(message("/none", ""));
    feed(bundle({}));
    feed(bundle({bundle({})}));
    const std::vector<ofxOscMessage> taken = drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].getAddress(), "/none");
    EXPECT_EQ(taken[0].getNumArgs(), 0);
}

TEST_F(PacketPath, BundlesGiveTheirMessagesInElementOrderDepthFirstWhateverTheTimeTag) {
    feed(bundle(
        {message("/1", ""),
         bundle({message("/2", ""), bundle({message("/3", "")}), message("/4", "")}, farFuture()),
         message("/5", "")},
        farFuture()));
    EXPECT_EQ(drainAddresses(), (std::vector<std::string>{"/1", "/2", "/3", "/4", "/5"}));
}

TEST_F(PacketPath, AMessageWithATypeTheRecordCannotHoldIsDroppedAloneAndNeverRead) {
    // Each of these follows a good message and precedes another within one bundle. The blobs
    // claim sizes the packet does not have; oscpack would walk them as given.
    const struct {
        const char* type;
        std::string arguments;
    } unsupported[] = {
        {"d", f32(0) + f32(0)},
        {"h", i32(0) + i32(1)},
        {"t", immediately()},
        {"b", word(4) + "abcd"},
        {"b", word(0xFFFFFFFCu)},
        {"b", word(0x7FFFFFF0u)},
        {"b", ""},
        {"T", ""},
        {"F", ""},
        {"N", ""},
        {"I", ""},
        {"c", i32('a')},
        {"r", i32(0)},
        {"m", i32(0)},
        {"S", str("symbol")},
        {"[i]", i32(1)},
        {"ifd", i32(1) + f32(1) + f32(0) + f32(0)},
    };
    testing::internal::CaptureStderr();
    std::size_t leftOut = 0;
    for (const auto& c : unsupported) {
        SCOPED_TRACE(c.type);
        feed(bundle({message("/before", "i", i32(1)), message("/odd", c.type, c.arguments),
                     message("/after", "f", f32(2))}));
        EXPECT_EQ(drainAddresses(), (std::vector<std::string>{"/before", "/after"}));
        feed(message("/odd", c.type, c.arguments));
        EXPECT_TRUE(drainAddresses().empty());
        // Counted by the message: the datagram was not malformed.
        leftOut += 2;
        EXPECT_EQ(listener.dropped().unsupported, leftOut);
        EXPECT_EQ(listener.dropped().malformed, 0u);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "ofxOscReceiver: argument type other than int32, float32 or string, dropped 1 "
              "message\n");
}

TEST_F(PacketPath, AMalformedPacketAddsNothingAndTheNextOneIsTakenAsUsual) {
    testing::internal::CaptureStderr();
    std::size_t dropped = 0;
    for (const Malformed& bad : malformedPackets()) {
        SCOPED_TRACE(bad.fault);
        feed(bad.bytes);
        EXPECT_TRUE(drainAddresses().empty());
        // Each counted once. A message with a blob is left out for its type before its
        // blob's size is ever read, so a blob that runs past the end counts as unsupported.
        const ofxOscPacketListener::Drops counted = listener.dropped();
        EXPECT_EQ(counted.malformed + counted.unsupported, ++dropped);
        feed(message("/next", "i", i32(1)));
        EXPECT_EQ(drainAddresses(), std::vector<std::string>{"/next"});
    }
    EXPECT_EQ(listener.dropped().unsupported, 2u);
    EXPECT_EQ(listener.dropped().tooLarge, 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "ofxOscReceiver: malformed OSC packet, dropped 1 datagram\n");
}

TEST_F(PacketPath, APacketOver4096BytesIsDroppedAsTooLargeAndOneOf4096IsTaken) {
    // The address and type tags take 12 bytes; the string argument and its NUL the rest.
    const std::string largest = message("/big", "s", str(std::string(4096 - 12 - 4, 'x')));
    ASSERT_EQ(largest.size(), 4096u);
    feed(largest);
    EXPECT_EQ(drainAddresses(), std::vector<std::string>{"/big"});
    testing::internal::CaptureStderr();
    // Sound OSC but one word longer; cut to the receive buffer as a datagram would be; a
    // bundle of two largest packets.
    for (const std::string& tooLong :
         {message("/big", "s", str(std::string(4096 - 12, 'x'))),
          message("/big", "s", str(std::string(8000, 'x'))).substr(0, 4098),
          bundle({largest, largest})}) {
        feed(tooLong);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(queue.hasMessages());
    EXPECT_EQ(listener.dropped().tooLarge, 3u);
    EXPECT_EQ(listener.dropped().malformed, 0u);
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "ofxOscReceiver: datagram over 4096 bytes, dropped 1 datagram\n");
}

TEST_F(PacketPath, AnEmptyPacketAddsNothing) {
    listener.takePacket("", 0, sender);
    listener.takePacket(nullptr, 0, sender);
    EXPECT_FALSE(queue.hasMessages());
    // No datagram at all, not a malformed one.
    EXPECT_EQ(listener.dropped().malformed, 0u);
}

}  // namespace
