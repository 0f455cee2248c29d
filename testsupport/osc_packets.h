// OSC packets written out byte by byte, for the receiver's tests.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace oscpackets {

//! An OSC string: the text, its NUL, NUL padding to a multiple of four.
inline std::string str(const std::string& text) {
    std::string padded = text;
    padded.append(4 - text.size() % 4, '\0');
    return padded;
}

//! A big-endian 32-bit word.
inline std::string word(std::uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return std::string(bytes, 4);
}

inline std::string i32(std::int32_t value) { return word(std::uint32_t(value)); }

inline std::string f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return word(bits);
}

//! A message: the address, the type tags after their comma, the arguments already encoded.
inline std::string message(const std::string& address, const std::string& tags,
                           const std::string& arguments = "") {
    return str(address) + str("," + tags) + arguments;
}

//! A time tag that lies about a century ahead.
inline std::string farFuture() { return word(0xF0000000u) + word(0); }
//! The OSC time tag that means "at once".
inline std::string immediately() { return word(0) + word(1); }

//! A bundle of the elements, each behind its size.
inline std::string bundle(std::initializer_list<std::string> elements,
                          const std::string& timeTag = immediately()) {
    std::string bytes = std::string("#bundle", 8) + timeTag;
    for (const std::string& element : elements)
        bytes += word(std::uint32_t(element.size())) + element;
    return bytes;
}

//! A TUIO 1.1 cursor "set": id, position, velocity and acceleration.
inline std::string tuioSet(std::int32_t id, float x, float y) {
    return message("/tuio/2Dcur", "sifffff",
                   str("set") + i32(id) + f32(x) + f32(y) + f32(0) + f32(0) + f32(0));
}

//! Datagrams that are not OSC 1.0 packets, each with what is wrong with it.
struct Malformed {
    const char* fault;
    std::string bytes;
};

inline std::vector<Malformed> malformedPackets() {
    const std::string good = message("/ok", "i", i32(1));
    return {
        {"length not a multiple of four", message("/a", "i", i32(1)) + "x"},
        {"nothing but an address", str("/foo")},
        {"unterminated address", "/abc"},
        {"address padded with other than NUL", std::string("/a\0x", 4) + str(",")},
        {"type tags without their comma", str("/a") + str("i") + i32(1)},
        {"unterminated type tags", str("/a") + ",iii"},
        {"int32 past the end", message("/a", "i")},
        {"float past the end", message("/a", "if", i32(1))},
        {"unterminated string argument", message("/a", "s", "abcd")},
        {"unknown type tag", message("/a", "x", i32(1))},
        {"unknown type tag after an unsupported one", message("/a", "dx", i32(0) + i32(0))},
        {"blob claiming more bytes than the packet has", message("/a", "b", word(64) + "abcd")},
        {"blob tag with no size", message("/a", "b")},
        {"address starting with # that is no bundle", message("#a", "")},
        {"bundle tag misspelt", std::string("#bundlX", 8) + immediately()},
        {"bundle shorter than its header", std::string("#bundle", 8)},
        {"bundle element size 0xFFFFFFFC", bundle({}) + word(0xFFFFFFFCu)},
        {"bundle element size 0", bundle({}) + word(0)},
        {"bundle element size not a multiple of four", bundle({}) + word(6) + good},
        {"bundle element size past the end", bundle({}) + word(64) + good},
        {"good message, then a bad element", bundle({good}) + word(0xFFFFFFFCu)},
        {"malformed message inside a bundle", bundle({good, message("/a", "i")})},
        {"nested bundle with a bad size", bundle({good, bundle({}) + word(0)})},
    };
}

//! Bytes placed at the very end of a readable page, an unreadable one right after them: a read
//! past the packet's end faults instead of passing unseen.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes) {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        mappedSize = ((bytes.size() + page - 1) / page + 1) * page;
        void* mapped =
            mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
        base = static_cast<char*>(mapped);
        mprotect(base + mappedSize - page, page, PROT_NONE);
        start = base + mappedSize - page - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        mprotect(base, mappedSize - page, PROT_READ);
        length = bytes.size();
    }
    ~GuardedBytes() { munmap(base, mappedSize); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const char* data() const { return start; }
    std::size_t size() const { return length; }

private:
    char* base = nullptr;
    char* start = nullptr;
    std::size_t mappedSize = 0;
    std::size_t length = 0;
};

}  // namespace oscpackets
