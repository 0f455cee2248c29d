#include "ofxOscMessage.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <utility>

namespace {
const char* typeName(ofxOscArgType type) {
    switch (type) {
        case OFXOSC_TYPE_INT32:
            return "int32";
        case OFXOSC_TYPE_FLOAT:
            return "float";
        case OFXOSC_TYPE_STRING:
            return "string";
        case OFXOSC_TYPE_NONE:
            break;
    }
    return "none";
}

// A float outside the int32 range, or not a number, has no truncation of its own; senders
// put anything in a datagram, so those take the nearest bound, or 0.
std::int32_t truncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}
}  // namespace

const ofxOscMessage::Argument* ofxOscMessage::argumentAt(int index, const char* reader) const {
    if (index >= 0 && index < getNumArgs()) return &arguments[std::size_t(index)];
    std::cerr << "ofxOscMessage::" << reader << ": index " << index << " is out of range, "
              << address << " has " << getNumArgs() << " arguments" << std::endl;
    return nullptr;
}

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    const Argument* argument = argumentAt(index, "getArgType");
    return argument ? argument->type : OFXOSC_TYPE_NONE;
}

std::int32_t ofxOscMessage::getArgAsInt32(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsInt32");
    const ofxOscArgType type = argument ? argument->type : OFXOSC_TYPE_NONE;
    switch (type) {
        case OFXOSC_TYPE_INT32:
            return argument->intValue;
        case OFXOSC_TYPE_FLOAT:
            std::cerr << "ofxOscMessage::getArgAsInt32: warning: argument " << index
                      << " is a float, truncating it" << std::endl;
            return truncateToInt32(argument->floatValue);
        case OFXOSC_TYPE_STRING:
        case OFXOSC_TYPE_NONE:
            break;
    }
    std::cerr << "ofxOscMessage::getArgAsInt32: error: argument " << index << " is "
              << typeName(type) << ", not a number; reading 0" << std::endl;
    return 0;
}

float ofxOscMessage::getArgAsFloat(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsFloat");
    const ofxOscArgType type = argument ? argument->type : OFXOSC_TYPE_NONE;
    switch (type) {
        case OFXOSC_TYPE_FLOAT:
            return argument->floatValue;
        case OFXOSC_TYPE_INT32:
            std::cerr << "ofxOscMessage::getArgAsFloat: warning: argument " << index
                      << " is an int32, converting it" << std::endl;
            return float(argument->intValue);
        case OFXOSC_TYPE_STRING:
        case OFXOSC_TYPE_NONE:
            break;
    }
    std::cerr << "ofxOscMessage::getArgAsFloat: error: argument " << index << " is "
              << typeName(type) << ", not a number; reading 0" << std::endl;
    return 0;
}

std::string ofxOscMessage::getArgAsString(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsString");
    const ofxOscArgType type = argument ? argument->type : OFXOSC_TYPE_NONE;
    if (type == OFXOSC_TYPE_STRING) return texts.substr(argument->textBegin, argument->textLength);
    std::cerr << "ofxOscMessage::getArgAsString: error: argument " << index << " is "
              << typeName(type) << ", not a string; reading \"\"" << std::endl;
    return "";
}

void ofxOscMessage::setRemoteEndpoint(std::string_view ip, int port) {
    remoteIp.assign(ip);
    remotePort = port;
}

void ofxOscMessage::addIntArg(std::int32_t value) {
    arguments.push_back({OFXOSC_TYPE_INT32, value, 0, 0, 0});
}

void ofxOscMessage::addFloatArg(float value) {
    arguments.push_back({OFXOSC_TYPE_FLOAT, 0, value, 0, 0});
}

void ofxOscMessage::addStringArg(std::string_view value) {
    // A datagram holds at most a few kilobytes, so offsets fit in 32 bits.
    const auto begin = std::uint32_t(texts.size());
    texts.append(value);
    arguments.push_back({OFXOSC_TYPE_STRING, 0, 0, begin, std::uint32_t(value.size())});
}

void ofxOscMessage::clear() {
    address.clear();
    remoteIp.clear();
    remotePort = 0;
    arguments.clear();
    texts.clear();
}

void ofxOscMessage::copy(const ofxOscMessage& other) {
    if (&other == this) {
        // A message appended to itself reads its arguments before it grows.
        const ofxOscMessage appended = other;
        copy(appended);
        return;
    }
    address = other.address;
    remoteIp = other.remoteIp;
    remotePort = other.remotePort;
    if (arguments.empty()) {
        arguments = other.arguments;
        texts = other.texts;
        return;
    }
    const auto shift = std::uint32_t(texts.size());
    texts += other.texts;
    for (Argument argument : other.arguments) {
        if (argument.type == OFXOSC_TYPE_STRING) argument.textBegin += shift;
        arguments.push_back(argument);
    }
}

void ofxOscMessage::copy(ofxOscMessage&& other) {
    if (&other == this || !arguments.empty()) {
        copy(static_cast<const ofxOscMessage&>(other));
        return;
    }
    address = std::move(other.address);
    remoteIp = std::move(other.remoteIp);
    remotePort = other.remotePort;
    arguments = std::move(other.arguments);
    texts = std::move(other.texts);
}

std::size_t ofxOscMessage::storageSize() const {
    return address.capacity() + remoteIp.capacity() + arguments.capacity() * sizeof(Argument) +
           texts.capacity();
}
