#include "ofxOscMessage.h"

#include <arpa/inet.h>

#include <string>
#include <type_traits>

#include "ofReporter.h"
#include "ofUtils.h"

namespace {
// What a getter says when it reads something other than what was asked for: through the
// reporter, which says each line, for each address it was read from, at most once a second
// with how many there were, since a sender sends hundreds of mistyped messages a second.
void diagnose(ofNotice kind, const char* reader, const std::string& address,
              const std::string& text) {
    ofReport(kind, std::string(reader) + ": " + text, 1, address);
}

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
    if (index >= 0 && index < getNumArgs()) return begin() + index;
    diagnose(ofNotice::argumentOutOfRange, reader, address,
             "index " + std::to_string(index) + " is out of range, " + address + " has " +
                 std::to_string(getNumArgs()) + " arguments");
    return nullptr;
}

ofxOscArgType ofxOscMessage::typeOf(const Argument* argument) {
    return argument == nullptr ? OFXOSC_TYPE_NONE : argument->type;
}

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    return typeOf(argumentAt(index, "getArgType"));
}

// The one reading of a number: the type asked for as it is, the other number type converted
// with a warning, anything else 0 with an error.
template <typename Number>
Number ofxOscMessage::numberAt(int index, const char* reader) const {
    constexpr bool asInt32 = std::is_same_v<Number, std::int32_t>;
    const Argument* argument = argumentAt(index, reader);
    const ofxOscArgType type = typeOf(argument);
    if (type == (asInt32 ? OFXOSC_TYPE_INT32 : OFXOSC_TYPE_FLOAT)) {
        return asInt32 ? Number(argument->int32) : Number(argument->float32);
    }
    const std::string which = "argument " + std::to_string(index);
    if constexpr (asInt32) {
        if (type == OFXOSC_TYPE_FLOAT) {
            diagnose(ofNotice::argumentTruncated, reader, address,
                     "warning: " + which + " is a float, truncating it");
            // Senders put anything in a datagram: a float outside the int32 range takes the
            // nearest bound, and one that is not a number gives 0.
            return ofTruncateToInt(argument->float32);
        }
    } else if (type == OFXOSC_TYPE_INT32) {
        diagnose(ofNotice::argumentConverted, reader, address,
                 "warning: " + which + " is an int32, converting it");
        return float(argument->int32);
    }
    diagnose(ofNotice::argumentNotANumber, reader, address,
             "error: " + which + " is " + typeName(type) + ", not a number; reading 0");
    return 0;
}

std::int32_t ofxOscMessage::getArgAsInt32(int index) const {
    return numberAt<std::int32_t>(index, "getArgAsInt32");
}

float ofxOscMessage::getArgAsFloat(int index) const {
    return numberAt<float>(index, "getArgAsFloat");
}

std::string ofxOscMessage::getArgAsString(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsString");
    const ofxOscArgType type = typeOf(argument);
    if (type == OFXOSC_TYPE_STRING) return textOf(*argument);
    diagnose(ofNotice::argumentNotAString, "getArgAsString", address,
             "error: argument " + std::to_string(index) + " is " + typeName(type) +
                 ", not a string; reading \"\"");
    return "";
}

std::string ofxOscMessage::getRemoteIp() const {
    if (remoteAddress == 0 && remotePort == 0) return "";
    in_addr address{htonl(remoteAddress)};
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, text, sizeof text);
}

void ofxOscMessage::setRemoteEndpoint(std::string_view ip, int port) {
    in_addr address{};
    const std::string text(ip);
    remoteAddress = inet_pton(AF_INET, text.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
    remotePort = port;
}

void ofxOscMessage::clear() {
    // The strings and the spilled arguments keep their memory, for a message built again in
    // the same place (the receive queue's slots).
    address.clear();
    remoteAddress = 0;
    remotePort = 0;
    count = 0;
    spilled.clear();
    texts.clear();
}

void ofxOscMessage::copy(const ofxOscMessage& other) {
    if (&other == this) {
        // Appending a vector's elements to itself would read them while they move.
        const ofxOscMessage same = other;
        copy(same);
        return;
    }
    address = other.address;
    remoteAddress = other.remoteAddress;
    remotePort = other.remotePort;
    const std::uint32_t textsBefore = std::uint32_t(texts.size());
    texts += other.texts;
    for (std::uint32_t i = 0; i < other.count; ++i) {
        const Argument& argument = other.begin()[i];
        Argument& appendedOne = appended(argument.type);
        appendedOne = argument;
        if (argument.type == OFXOSC_TYPE_STRING) appendedOne.text.offset += textsBefore;
    }
}

ofxOscMessage::Argument& ofxOscMessage::appended(ofxOscArgType type) {
    Argument* argument = nullptr;
    if (count < inlineArguments) {
        argument = &held[count];
    } else {
        if (count == inlineArguments) spilled.assign(held, held + inlineArguments);
        argument = &spilled.emplace_back();
    }
    ++count;
    argument->type = type;
    return *argument;
}

// Each value written in place: an argument built apart and copied in was written in pieces and
// read back whole, a stall on every argument of a tracker's stream.
void ofxOscMessage::addIntArg(std::int32_t value) { appended(OFXOSC_TYPE_INT32).int32 = value; }

void ofxOscMessage::addFloatArg(float value) { appended(OFXOSC_TYPE_FLOAT).float32 = value; }

void ofxOscMessage::addStringArg(std::string_view value) {
    appended(OFXOSC_TYPE_STRING).text = {std::uint32_t(texts.size()), std::uint32_t(value.size())};
    texts += value;
}

void ofxOscMessage::reserveArgs(std::size_t arguments, std::size_t characters) {
    if (arguments > inlineArguments) spilled.reserve(arguments);
    if (characters > texts.capacity()) texts.reserve(characters);
}

std::size_t ofxOscMessage::heldBytes() const {
    return heldBytesOf(count, address.size() + texts.size());
}
