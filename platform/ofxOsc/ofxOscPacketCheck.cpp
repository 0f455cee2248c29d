#include "ofxOscPacketCheck.h"

#include <cstdint>
#include <cstring>

#include "ofxOscMessage.h"

namespace {
const std::size_t wordSize = 4;
const char bundleTag[] = "#bundle";       // with its terminating NUL, the first 8 bytes of a bundle
const std::size_t bundleHeaderSize = 16;  // the tag and the time tag

std::uint32_t readBigEndian32(const char* bytes) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
           std::uint32_t(b[3]);
}

// The size of the padded OSC string at offset, or 0 when it is not one. Padding must be NUL,
// as OSC 1.0 has it: then the string's end is where oscpack finds it too.
std::size_t paddedStringSize(const char* data, std::size_t size, std::size_t offset) {
    if (offset >= size) return 0;
    const void* nul = std::memchr(data + offset, '\0', size - offset);
    if (nul == nullptr) return 0;
    const std::size_t length = std::size_t(static_cast<const char*>(nul) - (data + offset));
    const std::size_t padded = (length / wordSize + 1) * wordSize;
    if (padded > size - offset) return 0;
    for (std::size_t i = offset + length; i < offset + padded; ++i) {
        if (data[i] != '\0') return 0;
    }
    return padded;
}

enum class TagKind { held, known, unknown };

TagKind kindOfTag(char tag) {
    if (ofxOscArgTypeOfTag(tag) != OFXOSC_TYPE_NONE) return TagKind::held;
    // Every OSC 1.0 and 1.1 type: a message with one that is not held is sound, only left out.
    switch (tag) {
        case 'i':
        case 'f':
        case 's':
        case 'T':
        case 'F':
        case 'N':
        case 'I':
        case 'c':
        case 'r':
        case 'm':
        case 'h':
        case 't':
        case 'd':
        case 'S':
        case 'b':
        case '[':
        case ']':
            return TagKind::known;
        default:
            return TagKind::unknown;
    }
}

bool isBundle(const char* data, std::size_t size) { return size > 0 && data[0] == '#'; }

// The checks below walk the packet once; unsupported says whether any message on the way
// could not be held.
bool bundleIsSound(const char* data, std::size_t size, int depth, bool& unsupported);

bool elementIsSound(const char* data, std::size_t size, int depth, bool& unsupported) {
    if (isBundle(data, size)) return bundleIsSound(data, size, depth + 1, unsupported);
    const ofxOscMessageForm form = ofxOscClassifyMessage(data, size);
    if (form == ofxOscMessageForm::unsupported) unsupported = true;
    return form != ofxOscMessageForm::malformed;
}

bool bundleIsSound(const char* data, std::size_t size, int depth, bool& unsupported) {
    // Each level of nesting takes at least 20 bytes, so a datagram cannot nest deep; the bound
    // keeps bytes handed in by other means from taking the stack.
    const int deepestNesting = 256;
    if (depth > deepestNesting) return false;
    if (size < bundleHeaderSize || size % wordSize != 0) return false;
    if (std::memcmp(data, bundleTag, sizeof bundleTag) != 0) return false;
    std::size_t offset = bundleHeaderSize;
    while (offset < size) {
        if (size - offset < wordSize) return false;
        const std::uint32_t elementSize = readBigEndian32(data + offset);
        offset += wordSize;
        if (elementSize == 0 || elementSize % wordSize != 0 || elementSize > size - offset) {
            return false;
        }
        if (!elementIsSound(data + offset, elementSize, depth, unsupported)) return false;
        offset += elementSize;
    }
    return true;
}
}  // namespace

ofxOscMessageForm ofxOscClassifyMessage(const char* data, std::size_t size) {
    if (size == 0 || size % wordSize != 0 || isBundle(data, size)) {
        return ofxOscMessageForm::malformed;
    }
    const std::size_t addressSize = paddedStringSize(data, size, 0);
    if (addressSize == 0) return ofxOscMessageForm::malformed;
    // OSC 1.0 messages carry a type-tag string; older senders' bare addresses are not taken.
    const std::size_t tagsOffset = addressSize;
    if (tagsOffset == size || data[tagsOffset] != ',') return ofxOscMessageForm::malformed;
    const std::size_t tagsSize = paddedStringSize(data, size, tagsOffset);
    if (tagsSize == 0) return ofxOscMessageForm::malformed;

    const char* tags = data + tagsOffset + 1;
    bool held = true;
    for (const char* tag = tags; *tag != '\0'; ++tag) {
        const TagKind kind = kindOfTag(*tag);
        if (kind == TagKind::unknown) return ofxOscMessageForm::malformed;
        if (kind == TagKind::known) held = false;
    }
    // Arguments of other types, blobs among them, are never walked: their sizes are the
    // sender's word only.
    if (!held) return ofxOscMessageForm::unsupported;

    std::size_t offset = tagsOffset + tagsSize;
    for (const char* tag = tags; *tag != '\0'; ++tag) {
        if (ofxOscArgTypeOfTag(*tag) == OFXOSC_TYPE_STRING) {
            const std::size_t stringSize = paddedStringSize(data, size, offset);
            if (stringSize == 0) return ofxOscMessageForm::malformed;
            offset += stringSize;
        } else {
            if (size - offset < wordSize) return ofxOscMessageForm::malformed;
            offset += wordSize;
        }
    }
    return ofxOscMessageForm::supported;
}

ofxOscPacketForm ofxOscCheckPacket(const char* data, std::size_t size) {
    if (data == nullptr) return ofxOscPacketForm::malformed;
    bool unsupported = false;
    if (!elementIsSound(data, size, 0, unsupported)) return ofxOscPacketForm::malformed;
    return unsupported ? ofxOscPacketForm::mixed : ofxOscPacketForm::supported;
}
