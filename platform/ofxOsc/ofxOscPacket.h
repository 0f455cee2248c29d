#pragma once

#include <cstddef>
#include <cstdint>

#include "ofxOscMessageQueue.h"

//! The largest packet taken. OSC packets are a multiple of four bytes long, and the receive
//! thread reads into two bytes more, so that a longer datagram shows as longer than this.
constexpr std::size_t ofxOscMaxPacketBytes = 4096;

//! What reading one datagram came to.
struct ofxOscPacketOutcome {
    //! Longer than ofxOscMaxPacketBytes: nothing read.
    bool tooLarge = false;
    //! Not sound OSC 1.0 somewhere: nothing read, even of the messages before the fault.
    bool malformed = false;
    //! Messages left out, each for an argument of a type the record cannot hold.
    std::size_t unsupported = 0;
};

//! What one message's bytes allow.
enum class ofxOscMessageForm {
    //! Sound OSC 1.0, and every argument an int32, a float32 or a string.
    supported,
    //! Sound as far as its type tags, with an argument of a known type that the message record
    //! cannot hold; its arguments are not looked at.
    unsupported,
    //! Not an OSC 1.0 message.
    malformed,
};

//! Classifies one message's bytes (a whole packet, or one bundle element) by the rules the
//! receive path reads them by; never reads outside [data, data + size). Any thread.
ofxOscMessageForm ofxOscClassifyMessage(const char* data, std::size_t size);

//! Reads a datagram: a message, or a bundle's messages in element order with nested bundles
//! depth first (time tags are not waited for), each staged in queue (built in place there, with
//! the memory it holds, for the caller to queue or drop), from sender (an IPv4 address in host byte
//! order, and a port). The bytes are walked once to check what oscpack 1.1.0 would trust (element
//! sizes that wrap, zero-size elements, padding, type tags it does not know, blob sizes: blobs are
//! never read), and the messages then built from oscpack's view of them; it never reads outside
//! [data, data + size). An empty datagram is no packet. The queue's producer.
ofxOscPacketOutcome ofxOscReadPacket(const char* data, std::size_t size,
                                     std::uint32_t senderAddress, int senderPort,
                                     ofxOscMessageQueue& queue);
