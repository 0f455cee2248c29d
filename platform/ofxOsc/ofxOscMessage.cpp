#include "ofxOscMessage.h"

#include <cstring>
#include <iostream>
#include <type_traits>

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

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

const ofxOscMessage::Argument* ofxOscMessage::argumentAt(int index, const char* reader) const {
    if (index >= 0 && index < getNumArgs()) return &arguments[std::size_t(index)];
    std::cerr << "ofxOscMessage::" << reader << ": index " << index << " is out of range, "
              << std::string_view(text).substr(0, addressLength) << " has " << getNumArgs()
              << " arguments" << std::endl;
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
            return std::int32_t(argument->value);
        case OFXOSC_TYPE_FLOAT:
            std::cerr << "ofxOscMessage::getArgAsInt32: warning: argument " << index
                      << " is a float, truncating it" << std::endl;
            // Senders put anything in a datagram: a float outside the int32 range takes the
            // nearest bound, and one that is not a number gives 0.
            return ofTruncateToInt(floatOf(argument->value));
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
            return floatOf(argument->value);
        case OFXOSC_TYPE_INT32:
            std::cerr << "ofxOscMessage::getArgAsFloat: warning: argument " << index
                      << " is an int32, converting it" << std::endl;
            return float(std::int32_t(argument->value));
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
    if (type == OFXOSC_TYPE_STRING) {
        return text.substr(stringsBegin() + argument->value, argument->length);
    }
    std::cerr << "ofxOscMessage::getArgAsString: error: argument " << index << " is "
              << typeName(type) << ", not a string; reading \"\"" << std::endl;
    return "";
}

// A datagram holds at most a few kilobytes, so lengths and offsets fit in 32 bits.

void ofxOscMessage::setAddress(std::string_view address) {
    text.replace(0, addressLength, address);
    addressLength = std::uint32_t(address.size());
}

void ofxOscMessage::setRemoteEndpoint(std::string_view ip, int port) {
    text.replace(addressLength, ipLength, ip);
    ipLength = std::uint32_t(ip.size());
    remotePort = port;
}

void ofxOscMessage::addIntArg(std::int32_t value) {
    arguments.push_back({OFXOSC_TYPE_INT32, std::uint32_t(value), 0});
}

void ofxOscMessage::addFloatArg(float value) {
    arguments.push_back({OFXOSC_TYPE_FLOAT, bitsOf(value), 0});
}

void ofxOscMessage::addStringArg(std::string_view value) {
    const auto begin = std::uint32_t(text.size() - stringsBegin());
    text.append(value);
    arguments.push_back({OFXOSC_TYPE_STRING, begin, std::uint32_t(value.size())});
}

void ofxOscMessage::clear() {
    text.clear();
    addressLength = 0;
    ipLength = 0;
    remotePort = 0;
    arguments.clear();
}

void ofxOscMessage::copy(const ofxOscMessage& other) {
    if (arguments.empty()) {
        *this = other;
        return;
    }
    // This message's strings stay in front of other's, whose places move up by their length.
    const std::string_view otherText(other.text);
    std::string joined;
    joined.reserve(other.text.size() + text.size() - stringsBegin());
    joined.append(otherText.substr(0, other.stringsBegin()));
    joined.append(std::string_view(text).substr(stringsBegin()));
    const auto shift = std::uint32_t(joined.size() - other.stringsBegin());
    joined.append(otherText.substr(other.stringsBegin()));
    // Read before anything of this message changes: other may be this message itself.
    std::vector<Argument> appended = other.arguments;
    for (Argument& argument : appended) {
        if (argument.type == OFXOSC_TYPE_STRING) argument.value += shift;
    }
    addressLength = other.addressLength;
    ipLength = other.ipLength;
    remotePort = other.remotePort;
    text.swap(joined);
    arguments.insert(arguments.end(), appended.begin(), appended.end());
}

namespace {
// A flattened message: this header, the arguments' records, then the text, padded to 8 bytes.
struct FlatHeader {
    std::uint32_t addressLength;
    std::uint32_t ipLength;
    std::int32_t remotePort;
    std::uint32_t argumentCount;
    std::uint32_t textLength;
    std::uint32_t unused;
};
const std::size_t flatAlignment = 8;

std::size_t paddedFlatSize(std::size_t argumentBytes, std::size_t textLength) {
    const std::size_t size = sizeof(FlatHeader) + argumentBytes + textLength;
    return (size + flatAlignment - 1) / flatAlignment * flatAlignment;
}
}  // namespace

static_assert(std::is_trivially_copyable_v<FlatHeader>);

std::size_t ofxOscMessage::flatSize() const {
    return paddedFlatSize(arguments.size() * sizeof(Argument), text.size());
}

std::size_t ofxOscMessage::flatSizeAt(const char* in) {
    FlatHeader header;
    std::memcpy(&header, in, sizeof header);
    return paddedFlatSize(header.argumentCount * sizeof(Argument), header.textLength);
}

void ofxOscMessage::flattenTo(char* out) const {
    const FlatHeader header{addressLength,
                            ipLength,
                            std::int32_t(remotePort),
                            std::uint32_t(arguments.size()),
                            std::uint32_t(text.size()),
                            0};
    std::memcpy(out, &header, sizeof header);
    out += sizeof header;
    if (!arguments.empty()) std::memcpy(out, arguments.data(), arguments.size() * sizeof(Argument));
    out += arguments.size() * sizeof(Argument);
    std::memcpy(out, text.data(), text.size());
}

void ofxOscMessage::copyFlat(const char* in) {
    if (!arguments.empty()) {
        ofxOscMessage flat;
        flat.copyFlat(in);
        copy(flat);
        return;
    }
    FlatHeader header;
    std::memcpy(&header, in, sizeof header);
    in += sizeof header;
    addressLength = header.addressLength;
    ipLength = header.ipLength;
    remotePort = header.remotePort;
    arguments.resize(header.argumentCount);
    if (header.argumentCount > 0) {
        std::memcpy(arguments.data(), in, header.argumentCount * sizeof(Argument));
    }
    in += header.argumentCount * sizeof(Argument);
    text.assign(in, header.textLength);
}
