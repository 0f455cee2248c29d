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
    for (const auto& c : unsupported) {
        SCOPED_TRACE(c.type);
        feed(bundle({message("/before", "i", i32(1)), message("/odd", c.type, c.arguments),
                     message("/after", "f", f32(2))}));
        EXPECT_EQ(drainAddresses(), (std::vector<std::string>{"/before", "/after"}));
        feed(message("/odd", c.type, c.arguments));
        EXPECT_TRUE(drainAddresses().empty());
    }
}

TEST_F(PacketPath, AMalformedPacketAddsNothingAndTheNextOneIsTakenAsUsual) {
    for (const Malformed& bad : malformedPackets()) {
        SCOPED_TRACE(bad.fault);
        feed(bad.bytes);
        EXPECT_TRUE(drainAddresses().empty());
        feed(message("/next", "i", i32(1)));
        EXPECT_EQ(drainAddresses(), std::vector<std::string>{"/next"});
    }
}

TEST_F(PacketPath, AnEmptyPacketAddsNothing) {
    listener.takePacket("", 0, sender);
    listener.ProcessPacket("", 0, sender);
    listener.takePacket(nullptr, 0, sender);
    EXPECT_FALSE(queue.hasMessages());
}

}  // namespace
