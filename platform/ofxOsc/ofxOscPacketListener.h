#pragma once

#include <osc/OscReceivedElements.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "ofxOscMessageQueue.h"

class IpEndpointName;

//! The largest packet taken. OSC packets are a multiple of four bytes long, and the receive
//! thread reads into two bytes more, so that a longer datagram shows as longer than this.
constexpr std::size_t ofxOscMaxPacketBytes = 4096;

//! Turns each datagram into messages for a queue: a message, or a bundle's messages in element
//! order with nested bundles depth first; time tags are not waited for. What it drops it
//! counts by reason in the queue's drops, which say so.
class ofxOscPacketListener {
public:
    //! Messages go to queue, which must outlive the listener.
    explicit ofxOscPacketListener(ofxOscMessageQueue& queue);

    //! Queues the packet's messages. A packet longer than ofxOscMaxPacketBytes or not sound
    //! OSC adds nothing, and a message with an argument the record cannot hold is left out
    //! alone; each is counted. An empty packet is no packet. Never throws. One thread at a
    //! time: the receive thread, or a test or fuzzer feeding bytes in its place.
    void takePacket(const char* data, std::size_t size, const IpEndpointName& sender);

    //! What has been dropped so far, by reason.
    struct Drops {
        std::size_t tooLarge;     // datagrams
        std::size_t malformed;    // datagrams
        std::size_t unsupported;  // messages
    };
    //! The drops so far. Any thread.
    Drops dropped() const;

private:
    //! Queues the messages of a packet of at most ofxOscMaxPacketBytes; false, nothing
    //! queued, when it is not sound OSC.
    bool queueMessages(const char* data, std::size_t size, const IpEndpointName& sender);
    void takeBundle(const osc::ReceivedBundle& bundle, const IpEndpointName& sender);
    void takeMessage(const osc::ReceivedMessage& message, const IpEndpointName& sender);

    ofxOscMessageQueue& queue;
    // The packet's messages, held back until the whole packet has parsed, and how many of its
    // messages were left out.
    std::vector<ofxOscMessage> parsed;
    std::size_t leftOut = 0;
    // Whether the packet being parsed holds only messages the record can hold.
    bool everyMessageSupported = false;
    // The latest sender's address, and as dotted-quad text for its messages.
    unsigned long senderAddress = 0;
    std::string senderIp;
};
