#include "ofxOscPacket.h"

#include <osc/OscException.h>
#include <osc/OscReceivedElements.h>

#include <bitset>
#include <cstring>
#include <string_view>

namespace {
const std::size_t wordSize = 4;
const char bundleTag[] = "#bundle";       // with its terminating NUL, the first 8 bytes of a bundle
const std::size_t bundleHeaderSize = 16;  // the tag and the time tag
// Each level of nesting takes at least 20 bytes, so a datagram cannot nest deep; the bound keeps
// bytes handed in by other means from taking the stack.
const int deepestNesting = 256;
// The smallest message, an address and a type-tag string of one word each: a packet holds at
// most one message for each of these many bytes.
const std::size_t smallestMessageSize = 2 * wordSize;
const std::size_t mostMessages = ofxOscMaxPacketBytes / smallestMessageSize;

std::uint32_t readBigEndian32(const char* bytes) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
           std::uint32_t(b[3]);
}

// The padded OSC string at offset, its length without the NUL in *length; 0 when it is not
// one. Padding must be NUL, as OSC 1.0 has it.
std::size_t paddedStringSize(const char* data, std::size_t size, std::size_t offset,
                             std::size_t* length) {
    if (offset >= size) return 0;
    const void* nul = std::memchr(data + offset, '\0', size - offset);
    if (nul == nullptr) return 0;
    *length = std::size_t(static_cast<const char*>(nul) - (data + offset));
    const std::size_t padded = (*length / wordSize + 1) * wordSize;
    if (padded > size - offset) return 0;
    for (std::size_t i = offset + *length; i < offset + padded; ++i) {
        if (data[i] != '\0') return 0;
    }
    return padded;
}

// Every OSC 1.0 and 1.1 type that the record cannot hold: a message with one is sound, only
// left out.
bool isOtherKnownTag(char tag) {
    return std::strchr("TFNIcrmhtdSb[]", tag) != nullptr && tag != '\0';
}

// The one walk over the bytes before oscpack's: what oscpack 1.1.0 would trust is checked
// here (an element size that wraps its position arithmetic and never ends its bundle loop, a
// zero-size element, padding, type tags it does not know), and each message's form noted in
// element order, so that the messages oscpack is shown are only those it reads safely.
class Check {
public:
    bool element(const char* data, std::size_t size, int depth) {
        if (size > 0 && data[0] == '#') return bundle(data, size, depth + 1);
        if (messages == mostMessages) return false;
        const ofxOscMessageForm form = ofxOscClassifyMessage(data, size);
        if (form == ofxOscMessageForm::malformed) return false;
        if (form == ofxOscMessageForm::unsupported) {
            leftOut.set(messages);
            ++unsupported;
        }
        ++messages;
        return true;
    }

    // The messages in element order, nested bundles depth first, and those left out of them.
    std::size_t messages = 0;
    std::size_t unsupported = 0;
    std::bitset<mostMessages> leftOut;

private:
    bool bundle(const char* data, std::size_t size, int depth) {
        if (depth > deepestNesting) return false;
        if (size < bundleHeaderSize || size % wordSize != 0) return false;
        if (std::memcmp(data, bundleTag, sizeof bundleTag) != 0) return false;
        for (std::size_t offset = bundleHeaderSize; offset < size;) {
            if (size - offset < wordSize) return false;
            const std::uint32_t elementSize = readBigEndian32(data + offset);
            offset += wordSize;
            if (elementSize == 0 || elementSize % wordSize != 0 || elementSize > size - offset) {
                return false;
            }
            if (!element(data + offset, elementSize, depth)) return false;
            offset += elementSize;
        }
        return true;
    }
};

// The messages built from oscpack's view of a packet that passed the check, in the same order.
class Build {
public:
    Build(const Check& checked, std::uint32_t address, int port, ofxOscMessageQueue& queue)
        : checked(checked), senderAddress(address), senderPort(port), queue(queue) {}

    void bundle(const osc::ReceivedBundle& bundle) {
        for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
            if (element->IsBundle()) {
                this->bundle(osc::ReceivedBundle(*element));
            } else if (!checked.leftOut.test(next++)) {
                message(osc::ReceivedMessage(*element));
            }
        }
    }

    void packet(const osc::ReceivedPacket& packet) {
        if (packet.IsBundle()) {
            bundle(osc::ReceivedBundle(packet));
        } else if (!checked.leftOut.test(next++)) {
            message(osc::ReceivedMessage(packet));
        }
    }

private:
    void message(const osc::ReceivedMessage& received) {
        ofxOscQueuedMessage& staged = queue.stage();
        ofxOscMessage& built = staged.message;
        const std::string_view address = received.AddressPattern();
        built.setAddress(address);
        built.setRemoteEndpoint(senderAddress, senderPort);
        const std::size_t count = received.ArgumentCount();
        built.reserveArgs(count);
        std::size_t characters = address.size();
        for (auto argument = received.ArgumentsBegin(); argument != received.ArgumentsEnd();
             ++argument) {
            // The check let through no other type.
            switch (argument->TypeTag()) {
                case 'i':
                    built.addIntArg(argument->AsInt32Unchecked());
                    break;
                case 'f':
                    built.addFloatArg(argument->AsFloatUnchecked());
                    break;
                default: {
                    const std::string_view text = argument->AsStringUnchecked();
                    built.addStringArg(text);
                    characters += text.size();
                }
            }
        }
        staged.bytes = ofxOscMessage::heldBytesOf(count, characters);
    }

    const Check& checked;
    const std::uint32_t senderAddress;
    const int senderPort;
    ofxOscMessageQueue& queue;
    std::size_t next = 0;
};
}  // namespace

ofxOscMessageForm ofxOscClassifyMessage(const char* data, std::size_t size) {
    if (data == nullptr || size == 0 || size % wordSize != 0) return ofxOscMessageForm::malformed;
    std::size_t addressLength = 0;
    const std::size_t addressSize = paddedStringSize(data, size, 0, &addressLength);
    if (addressSize == 0) return ofxOscMessageForm::malformed;
    // OSC 1.0 messages carry a type-tag string; older senders' bare addresses are not taken.
    if (addressSize == size || data[addressSize] != ',') return ofxOscMessageForm::malformed;
    std::size_t tagsLength = 0;
    const std::size_t tagsSize = paddedStringSize(data, size, addressSize, &tagsLength);
    if (tagsSize == 0) return ofxOscMessageForm::malformed;
    const std::string_view tags(data + addressSize + 1, tagsLength - 1);
    bool held = true;
    for (const char tag : tags) {
        if (ofxOscArgTypeOfTag(tag) != OFXOSC_TYPE_NONE) continue;
        if (!isOtherKnownTag(tag)) return ofxOscMessageForm::malformed;
        held = false;
    }
    // Arguments of other types, blobs among them, are never walked: their sizes are the
    // sender's word only.
    if (!held) return ofxOscMessageForm::unsupported;
    std::size_t offset = addressSize + tagsSize;
    for (const char tag : tags) {
        if (tag == 's') {
            std::size_t length = 0;
            const std::size_t stringSize = paddedStringSize(data, size, offset, &length);
            if (stringSize == 0) return ofxOscMessageForm::malformed;
            offset += stringSize;
        } else {
            if (size - offset < wordSize) return ofxOscMessageForm::malformed;
            offset += wordSize;
        }
    }
    return ofxOscMessageForm::supported;
}

ofxOscPacketOutcome ofxOscReadPacket(const char* data, std::size_t size,
                                     std::uint32_t senderAddress, int senderPort,
                                     ofxOscMessageQueue& queue) {
    ofxOscPacketOutcome outcome;
    if (size == 0) return outcome;
    if (size > ofxOscMaxPacketBytes) {
        outcome.tooLarge = true;
        return outcome;
    }
    Check check;
    if (data == nullptr || !check.element(data, size, 0)) {
        outcome.malformed = true;
        return outcome;
    }
    outcome.unsupported = check.unsupported;
    if (check.unsupported == check.messages) return outcome;
    const std::size_t before = queue.staged();
    try {
        Build(check, senderAddress, senderPort, queue).packet(osc::ReceivedPacket(data, size));
    } catch (const osc::Exception&) {
        // oscpack refused what the check passed: a datagram is taken whole or not at all.
        queue.dropStaged(before);
        outcome = {};
        outcome.malformed = true;
    }
    return outcome;
}
