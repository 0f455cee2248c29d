#include "ofxOscMessage.h"

#include <iostream>

#include "ofUtils.h"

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
}  // namespace

const ofxOscMessage::Argument* ofxOscMessage::argumentAt(int index, const char* reader) const {
    if (index >= 0 && index < getNumArgs()) return &arguments[std::size_t(index)];
    std::cerr << "ofxOscMessage::" << reader << ": index " << index << " is out of range, "
              << address << " has " << getNumArgs() << " arguments" << std::endl;
    return nullptr;
}

ofxOscArgType ofxOscMessage::typeOf(const Argument* argument) {
    if (argument == nullptr) return OFXOSC_TYPE_NONE;
    if (std::holds_alternative<std::int32_t>(*argument)) return OFXOSC_TYPE_INT32;
    if (std::holds_alternative<float>(*argument)) return OFXOSC_TYPE_FLOAT;
    return OFXOSC_TYPE_STRING;
}

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    return typeOf(argumentAt(index, "getArgType"));
}

std::int32_t ofxOscMessage::getArgAsInt32(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsInt32");
    const ofxOscArgType type = typeOf(argument);
    switch (type) {
        case OFXOSC_TYPE_INT32:
            return std::get<std::int32_t>(*argument);
        case OFXOSC_TYPE_FLOAT:
            std::cerr << "ofxOscMessage::getArgAsInt32: warning: argument " << index
                      << " is a float, truncating it" << std::endl;
            // Senders put anything in a datagram: a float outside the int32 range takes the
            // nearest bound, and one that is not a number gives 0.
            return ofTruncateToInt(std::get<float>(*argument));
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
    const ofxOscArgType type = typeOf(argument);
    switch (type) {
        case OFXOSC_TYPE_FLOAT:
            return std::get<float>(*argument);
        case OFXOSC_TYPE_INT32:
            std::cerr << "ofxOscMessage::getArgAsFloat: warning: argument " << index
                      << " is an int32, converting it" << std::endl;
            return float(std::get<std::int32_t>(*argument));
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
    const ofxOscArgType type = typeOf(argument);
    if (type == OFXOSC_TYPE_STRING) return std::get<std::string>(*argument);
    std::cerr << "ofxOscMessage::getArgAsString: error: argument " << index << " is "
              << typeName(type) << ", not a string; reading \"\"" << std::endl;
    return "";
}

void ofxOscMessage::setRemoteEndpoint(std::string_view ip, int port) {
    remoteIp = ip;
    remotePort = port;
}

void ofxOscMessage::clear() { *this = ofxOscMessage(); }

void ofxOscMessage::copy(const ofxOscMessage& other) {
    if (&other == this) {
        // Appending a vector's elements to itself would read them while they move.
        const ofxOscMessage same = other;
        copy(same);
        return;
    }
    address = other.address;
    remoteIp = other.remoteIp;
    remotePort = other.remotePort;
    arguments.insert(arguments.end(), other.arguments.begin(), other.arguments.end());
}

std::size_t ofxOscMessage::heldBytes() const {
    std::size_t bytes = sizeof(ofxOscMessage) + address.size() + remoteIp.size() +
                        arguments.size() * sizeof(Argument);
    for (const Argument& argument : arguments) {
        if (const auto* text = std::get_if<std::string>(&argument)) bytes += text->size();
    }
    return bytes;
}
