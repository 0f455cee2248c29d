#pragma once

#include <osc/OscPacketListener.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "ofxOscMessageQueue.h"

class IpEndpointName;

//! Turns each datagram into messages for a queue: a message, or a bundle's messages in element
//! order with nested bundles depth first; time tags are not waited for.
class ofxOscPacketListener : public osc::OscPacketListener {
public:
    //! Messages go to queue, which must outlive the listener.
    explicit ofxOscPacketListener(ofxOscMessageQueue& queue) : queue(queue) {}

    //! Queues the packet's messages. A packet that is not sound OSC adds nothing, and a message
    //! with an argument the record cannot hold is left out alone; never throws. One thread at a
    //! time: the receive thread, or a test or fuzzer feeding bytes in its place.
    void ProcessPacket(const char* data, int size, const IpEndpointName& sender) override;

    //! ProcessPacket for a size that may not fit an int.
    void takePacket(const char* data, std::size_t size, const IpEndpointName& sender);

protected:
    void ProcessBundle(const osc::ReceivedBundle& bundle, const IpEndpointName& sender) override;
    void ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName& sender) override;

private:
    ofxOscMessageQueue& queue;
    // The packet's messages, held back until the whole packet has parsed.
    std::vector<ofxOscMessage> parsed;
    // Whether the packet being parsed holds only messages the record can hold.
    bool everyMessageSupported = false;
    // The latest sender's address, and as dotted-quad text for its messages.
    unsigned long senderAddress = 0;
    std::string senderIp;
};
