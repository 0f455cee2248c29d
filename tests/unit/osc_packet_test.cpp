// The receive path without a socket: a datagram's bytes read into messages and an outcome, and
// through the receiver, which says what it dropped, as the receive thread hands them over.
#include <gtest/gtest.h>
#include <ip/IpEndpointName.h>

#include <string>
#include <vector>

#include "ofxOscPacket.h"
#include "ofxOscReceiver.h"
#include "osc_packets.h"

using namespace oscpackets;

namespace {

class PacketPath : public ::testing::Test {
protected:
    void feed(const std::string& bytes) {
        const GuardedBytes guarded(bytes);
        const ofxOscPacketOutcome outcome =
            ofxOscReadPacket(guarded.data(), guarded.size(), senderAddress, senderPort, read);
        counted.tooLarge += outcome.tooLarge;
        counted.malformed += outcome.malformed;
        counted.unsupported += outcome.unsupported;
        ASSERT_EQ(read.queueStaged(), ofxOscRefusal::none);
    }

    //! Everything read so far, oldest first.
    std::vector<ofxOscMessage> drain() {
        // Each message read comes with the memory it holds, as the queue counts it.
        const std::size_t held = read.heldBytes();
        std::size_t counted = 0;
        std::vector<ofxOscMessage> taken;
        for (ofxOscMessage m; read.takeOldest(&m); m = ofxOscMessage()) {
            counted += m.heldBytes();
            taken.push_back(m);
        }
        EXPECT_EQ(counted, held);
        return taken;
    }

    //! What the receiver says on standard error of the datagram, taken as its receive thread
    //! takes one.
    std::string saidOf(const std::string& bytes) {
        ofxOscReceiver receiver;
        testing::internal::CaptureStderr();
        receiver.takePacket(bytes.data(), bytes.size(), sender);
        return testing::internal::GetCapturedStderr();
    }

    std::vector<std::string> drainAddresses() {
        std::vector<std::string> addresses;
        for (const ofxOscMessage& m : drain()) addresses.push_back(m.getAddress());
        return addresses;
    }

    const IpEndpointName sender{127, 0, 0, 1, 54321};
    const std::uint32_t senderAddress = 0x7F000001;
    const int senderPort = 54321;
    ofxOscMessageQueue read;
    struct {
        std::size_t tooLarge = 0;
        std::size_t malformed = 0;
        std::size_t unsupported = 0;
    } counted;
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

TEST_F(PacketPath, AMessageBuiltWhereAnotherWasTakenHoldsNothingOfIt) {
    // Strings past a short string's inline storage, spilled arguments and bare ones, round and
    // round the queue's storage: each message as read alone, holding what it says (drain
    // checks the bytes).
    const std::string spilled = std::string(9, 'i');
    std::string ints;
    for (int i = 0; i < 9; ++i) ints += i32(i);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        switch (i % 3) {
            case 0:
                feed(message("/an/address/past/sso", "si", str(std::string(20, 'x')) + i32(i)));
                break;
            case 1:
                feed(message("/s", spilled, ints));
                break;
            default:
                feed(message("/i", "i", i32(i)));
        }
        const std::vector<ofxOscMessage> taken = drain();
        ASSERT_EQ(taken.size(), 1u);
        const ofxOscMessage& m = taken[0];
        const int arguments[] = {2, 9, 1};
        ASSERT_EQ(m.getNumArgs(), arguments[i % 3]);
        EXPECT_EQ(m.getArgAsInt32(m.getNumArgs() - 1), i % 3 == 1 ? 8 : i);
        EXPECT_EQ(m.getRemotePort(), 54321);
    }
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
        EXPECT_EQ(counted.unsupported, leftOut);
        EXPECT_EQ(counted.malformed, 0u);
    }
    EXPECT_EQ(saidOf(message("/odd", "d", f32(0) + f32(0))),
              "ofxOscReceiver: argument type other than int32, float32 or string, dropped 1 "
              "message\n");
}

TEST_F(PacketPath, AMalformedPacketAddsNothingAndTheNextOneIsTakenAsUsual) {
    std::size_t dropped = 0;
    for (const Malformed& bad : malformedPackets()) {
        SCOPED_TRACE(bad.fault);
        feed(bad.bytes);
        EXPECT_TRUE(drainAddresses().empty());
        // Each counted once. A message with a blob is left out for its type before its
        // blob's size is ever read, so a blob that runs past the end counts as unsupported.
        EXPECT_EQ(counted.malformed + counted.unsupported, ++dropped);
        feed(message("/next", "i", i32(1)));
        EXPECT_EQ(drainAddresses(), std::vector<std::string>{"/next"});
    }
    EXPECT_EQ(counted.unsupported, 2u);
    EXPECT_EQ(counted.tooLarge, 0u);
    EXPECT_EQ(saidOf(malformedPackets().front().bytes),
              "ofxOscReceiver: malformed OSC packet, dropped 1 datagram\n");
}

TEST_F(PacketPath, APacketOver4096BytesIsDroppedAsTooLargeAndOneOf4096IsTaken) {
    // The address and type tags take 12 bytes; the string argument and its NUL the rest.
    const std::string largest = message("/big", "s", str(std::string(4096 - 12 - 4, 'x')));
    ASSERT_EQ(largest.size(), 4096u);
    feed(largest);
    EXPECT_EQ(drainAddresses(), std::vector<std::string>{"/big"});
    // Sound OSC but one word longer; cut to the receive buffer as a datagram would be; a
    // bundle of two largest packets.
    for (const std::string& tooLong :
         {message("/big", "s", str(std::string(4096 - 12, 'x'))),
          message("/big", "s", str(std::string(8000, 'x'))).substr(0, 4098),
          bundle({largest, largest})}) {
        feed(tooLong);
    }
    EXPECT_FALSE(read.hasMessages());
    EXPECT_EQ(counted.tooLarge, 3u);
    EXPECT_EQ(counted.malformed, 0u);
    EXPECT_EQ(saidOf(bundle({largest, largest})),
              "ofxOscReceiver: datagram over 4096 bytes, dropped 1 datagram\n");
}

TEST_F(PacketPath, AnEmptyPacketAddsNothing) {
    EXPECT_EQ(saidOf(""), "");
    for (const char* nothing : {"", static_cast<const char*>(nullptr)}) {
        const ofxOscPacketOutcome outcome =
            ofxOscReadPacket(nothing, 0, senderAddress, senderPort, read);
        // No datagram at all, not a malformed one.
        EXPECT_FALSE(outcome.malformed);
        EXPECT_FALSE(outcome.tooLarge);
    }
    EXPECT_FALSE(read.hasMessages());
}

}  // namespace
