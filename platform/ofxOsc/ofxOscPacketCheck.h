#pragma once

#include <cstddef>

// Checks on a packet's raw bytes, made before oscpack walks them. oscpack 1.1.0 trusts some
// of what a sender writes: a bundle element of size 0xFFFFFFFC wraps its position arithmetic
// and its bundle parser never ends, a zero-size element passes its bundle checks, and it
// reads blob sizes without checking them against the packet. What passes these checks is
// safe to hand to oscpack; the checks never read outside [data, data + size).

//! What a message's bytes allow.
enum class ofxOscMessageForm {
    //! Well formed, and every argument is an int32, a float32 or a string.
    supported,
    //! Well formed as far as its type tags, with an argument of a known type that the message
    //! record cannot hold; its arguments are not looked at.
    unsupported,
    //! Not an OSC 1.0 message.
    malformed,
};

//! Classifies one message's bytes (a whole packet, or one bundle element). Any thread.
ofxOscMessageForm ofxOscClassifyMessage(const char* data, std::size_t size);

//! What a whole packet's bytes allow.
enum class ofxOscPacketForm {
    //! Framed soundly and every message in it supported.
    supported,
    //! Framed soundly, with at least one unsupported message among the supported ones.
    mixed,
    //! Some element size or some message is not sound.
    malformed,
};

//! Checks the packet, a message or a bundle with its nested bundles: sound when every element
//! size is a non-zero multiple of four within what is left of its bundle, and no message is
//! malformed. Any thread.
ofxOscPacketForm ofxOscCheckPacket(const char* data, std::size_t size);
