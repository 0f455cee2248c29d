/*
 * Turns one frame's input into the bytes of an OSC bundle and back. Writing sizes a buffer from
 * computed byte counts, lets oscpack fill it behind whatever the vector already held, then trims
 * it. Reading first walks the raw framing and only then hands the bytes to oscpack, whose
 * unchecked accessors rely on that walk and on the type tags compared before them. Both directions
 * depend on one order: the frame message, the pointer messages, then the rest, with the pointer
 * count in the first marking where the second group ends.
 */
#include "ofFrameInput.h"

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>

#include "ofxOscPacket.h"

namespace {
const char* const frameAddress = "/embertrail/frame";
const char* const pointerAddress = "/embertrail/pointer";

// drag leaves the switch for the final return, which also covers a value outside the enumeration,
// so each path yields a name that actionNamed can read back.
const char* actionName(ofPointerAction action) {
    switch (action) {
        case ofPointerAction::press:
            return "press";
        case ofPointerAction::release:
            return "release";
        case ofPointerAction::drag:
            break;
    }
    return "drag";
}

std::optional<ofPointerAction> actionNamed(std::string_view name) {
    if (name == "press") return ofPointerAction::press;
    if (name == "release") return ofPointerAction::release;
    if (name == "drag") return ofPointerAction::drag;
    return std::nullopt;
}

// An OSC string's bytes: the text, its terminating zero, padded to four.
std::size_t paddedString(std::size_t length) { return (length + 4) & ~std::size_t(3); }

// The bytes one bundle element of the message takes, its size field included.
std::size_t elementBytes(const ofxOscMessage& message) {
    // The 1 in the tag string's length is its leading comma. An address /a with an int32 and the
    // string hey takes 4 for the size field, 4 for the address, 4 for the tags, and 4 and 4 for
    // the arguments: 20 bytes.
    std::size_t bytes = 4 + paddedString(message.getAddress().size()) +
                        paddedString(1 + std::size_t(message.getNumArgs()));
    for (int i = 0; i < message.getNumArgs(); ++i) {
        bytes += message.getArgType(i) == OFXOSC_TYPE_STRING
                     ? paddedString(message.getArgAsString(i).size())
                     : 4;
    }
    return bytes;
}

std::size_t bundleBytes(const ofFrameInput& input) {
    // The bundle's header and time tag, the frame message, and each pointer message.
    std::size_t bytes = 16 + 4 + paddedString(std::strlen(frameAddress)) + 4 + 8;
    // Size field 4, address 20, tags ,siii in 8, action name 8, three integers 12: an event takes
    // 52 bytes. The 8 for the name holds because press, release and drag, each with its zero, all
    // pad to 8; a name of eight letters or more would need this changed.
    bytes += input.pointer.size() * (4 + paddedString(std::strlen(pointerAddress)) + 8 + 8 + 12);
    for (const ofxOscMessage& message : input.messages) bytes += elementBytes(message);
    return bytes;
}

// Whether the message's type tags are exactly tags. oscpack gives a message with no arguments
// no type-tag string at all, a null pointer.
bool hasTypeTags(const osc::ReceivedMessage& message, const char* tags) {
    const std::size_t count = std::strlen(tags);
    return message.ArgumentCount() == count &&
           (count == 0 || std::strncmp(message.TypeTags(), tags, count) == 0);
}

ofFrameInputError errorAt(const char* data, const char* at, std::string reason) {
    return {std::size_t(at - data), std::move(reason)};
}

std::uint32_t bigEndianWord(const char* at) {
    // Read through unsigned char, a byte of 128 or more is not sign-extended, and the result
    // depends neither on the host's byte order nor on alignment: 0, 0, 1, 0 gives 256.
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

// oscpack trusts element sizes and type tags, so the bundle's framing and every message are
// checked before it walks them. A frame holds no nested bundle: refused here, a bundle of
// megabytes cannot nest deeper than any stack.
std::optional<ofFrameInputError> checkFraming(const char* data, std::size_t size) {
    // The length test comes first so that memcmp stays inside the data; its 8 bytes include the
    // zero that ends #bundle. The upper limit keeps the later cast to oscpack's signed 32-bit size
    // in range.
    if (size < 16 || size > std::size_t(INT32_MAX) || std::memcmp(data, "#bundle", 8) != 0) {
        return errorAt(data, data, "a frame that is not an OSC bundle");
    }
    for (std::size_t offset = 16; offset < size;) {
        const char* element = data + offset;
        if (size - offset < 4) return errorAt(data, element, "a bundle element cut short");
        const std::uint32_t elementSize = bigEndianWord(element);
        // elementSize is compared with what is left after its own 4 bytes rather than added to
        // offset, where a huge value could wrap a 32-bit size_t. At offset 16 of 52 bytes it may
        // be at most 32. Refusing 0 also guarantees that element[4] exists.
        if (elementSize == 0 || elementSize % 4 != 0 || elementSize > size - offset - 4) {
            return errorAt(data, element, "a bundle element of a wrong size");
        }
        if (element[4] == '#') return errorAt(data, element, "a nested bundle");
        if (ofxOscClassifyMessage(element + 4, elementSize) != ofxOscMessageForm::supported) {
            return errorAt(data, element,
                           "a message that is not sound OSC of int32, float32 and strings");
        }
        offset += 4 + elementSize;
    }
    return std::nullopt;
}
}  // namespace

void ofAppendFrameInputBytes(const ofFrameInput& input, std::vector<char>* bytes) {
    const std::size_t start = bytes->size();
    // oscpack builds a message's type tags at the far end of its buffer while the arguments
    // go at the front: twice the packet's size is room for both, whatever the messages.
    bytes->resize(start + 2 * bundleBytes(input) + 64);
    // The stream writes into the vector's own storage, so bytes must not grow until the bundle is
    // closed.
    osc::OutboundPacketStream packet(bytes->data() + start, bytes->size() - start);
    packet << osc::BeginBundleImmediate;
    // The count lets the reader tell pointer events from the messages after them, even if one of
    // those messages carries the pointer address.
    packet << osc::BeginMessage(frameAddress) << osc::int32(input.frame)
           << osc::int32(input.pointer.size()) << osc::EndMessage;
    for (const ofPointerEvent& event : input.pointer) {
        packet << osc::BeginMessage(pointerAddress) << actionName(event.action)
               << osc::int32(event.x) << osc::int32(event.y) << osc::int32(event.button)
               << osc::EndMessage;
    }
    for (const ofxOscMessage& message : input.messages) {
        packet << osc::BeginMessage(message.getAddress().c_str());
        for (int i = 0; i < message.getNumArgs(); ++i) {
            switch (message.getArgType(i)) {
                case OFXOSC_TYPE_INT32:
                    packet << osc::int32(message.getArgAsInt32(i));
                    break;
                case OFXOSC_TYPE_FLOAT:
                    // As float: through a double oscpack would write a 64-bit 'd'.
                    packet << message.getArgAsFloat(i);
                    break;
                case OFXOSC_TYPE_STRING:
                    packet << message.getArgAsString(i).c_str();
                    break;
                case OFXOSC_TYPE_NONE:
                    break;
            }
        }
        packet << osc::EndMessage;
    }
    packet << osc::EndBundle;
    bytes->resize(start + packet.Size());
}

std::optional<ofFrameInputError> ofReadFrameInputBytes(const char* data, std::size_t size,
                                                       ofFrameInput* input) {
    input->pointer.clear();
    input->messages.clear();
    if (auto error = checkFraming(data, size)) return error;
    try {
        const osc::ReceivedPacket packet(data, osc::osc_bundle_element_size_t(size));
        if (!packet.IsBundle()) return errorAt(data, data, "a frame that is not a bundle");
        const osc::ReceivedBundle bundle(packet);
        auto element = bundle.ElementsBegin();
        // A bare 16-byte header passes checkFraming, whose loop then never runs, so an empty
        // bundle is caught here.
        if (element == bundle.ElementsEnd() || element->IsBundle()) {
            return errorAt(data, data, "a frame without its frame number");
        }
        {
            const osc::ReceivedMessage frame(*element);
            if (std::strcmp(frame.AddressPattern(), frameAddress) != 0 ||
                !hasTypeTags(frame, "ii")) {
                return errorAt(data, element->Contents(),
                               "a frame that does not start with /embertrail/frame ii");
            }
            auto argument = frame.ArgumentsBegin();
            input->frame = (argument++)->AsInt32Unchecked();
            const std::int32_t pointerCount = argument->AsInt32Unchecked();
            // The frame message is itself an element, so the count must stay below ElementCount:
            // with 3 elements, 0 to 2 pass. This bounds the resize by the bundle's real contents
            // and keeps the pointer loop from stepping past the last element.
            if (input->frame < 0 || pointerCount < 0 ||
                std::uint32_t(pointerCount) >= bundle.ElementCount()) {
                return errorAt(data, element->Contents(),
                               "a frame number or pointer event count out of range");
            }
            input->pointer.resize(std::size_t(pointerCount));
        }
        ++element;
        for (ofPointerEvent& event : input->pointer) {
            if (element->IsBundle()) return errorAt(data, element->Contents(), "a nested bundle");
            const osc::ReceivedMessage pointer(*element);
            // Stays empty on a wrong address, wrong type tags or an unknown action name, so the
            // one test below refuses all three.
            std::optional<ofPointerAction> action;
            if (std::strcmp(pointer.AddressPattern(), pointerAddress) == 0 &&
                hasTypeTags(pointer, "siii")) {
                auto argument = pointer.ArgumentsBegin();
                action = actionNamed((argument++)->AsStringUnchecked());
                event.x = (argument++)->AsInt32Unchecked();
                event.y = (argument++)->AsInt32Unchecked();
                event.button = argument->AsInt32Unchecked();
            }
            if (!action) {
                return errorAt(data, element->Contents(),
                               "a pointer event that is not /embertrail/pointer "
                               "press, release or drag with x, y and button");
            }
            event.action = *action;
            ++element;
        }
        // Cannot wrap: the count check left at least the frame message beside the pointer events.
        // Of 5 elements with 2 pointer events, 2 remain.
        input->messages.reserve(bundle.ElementCount() - 1 - input->pointer.size());
        for (; element != bundle.ElementsEnd(); ++element) {
            if (element->IsBundle()) return errorAt(data, element->Contents(), "a nested bundle");
            const osc::ReceivedMessage received(*element);
            ofxOscMessage& message = input->messages.emplace_back();
            message.setAddress(received.AddressPattern());
            message.reserveArgs(std::size_t(received.ArgumentCount()));
            for (auto argument = received.ArgumentsBegin(); argument != received.ArgumentsEnd();
                 ++argument) {
                switch (ofxOscArgTypeOfTag(argument->TypeTag())) {
                    case OFXOSC_TYPE_INT32:
                        message.addIntArg(argument->AsInt32Unchecked());
                        break;
                    case OFXOSC_TYPE_FLOAT:
                        message.addFloatArg(argument->AsFloatUnchecked());
                        break;
                    case OFXOSC_TYPE_STRING:
                        message.addStringArg(argument->AsStringUnchecked());
                        break;
                    case OFXOSC_TYPE_NONE:
                        // The check has let only int32, float32 and strings through.
                        return errorAt(data, element->Contents(), "an argument of another type");
                }
            }
        }
    } catch (const std::exception& failure) {
        // A throw can come midway, so whatever was already read is dropped; the place of the
        // failure is not known here, and the offset reported is 0.
        input->pointer.clear();
        input->messages.clear();
        return errorAt(data, data, std::string("a malformed frame: ") + failure.what());
    }
    return std::nullopt;
}
