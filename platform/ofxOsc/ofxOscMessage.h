#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

//! The argument types a message can hold.
enum ofxOscArgType { OFXOSC_TYPE_NONE, OFXOSC_TYPE_INT32, OFXOSC_TYPE_FLOAT, OFXOSC_TYPE_STRING };

//! The type an OSC type tag stands for when a message can hold it, OFXOSC_TYPE_NONE for every
//! other tag: the one list of the types taken, which the packet checks, the parser and the
//! message record follow.
constexpr ofxOscArgType ofxOscArgTypeOfTag(char tag) {
    switch (tag) {
        case 'i':
            return OFXOSC_TYPE_INT32;
        case 'f':
            return OFXOSC_TYPE_FLOAT;
        case 's':
            return OFXOSC_TYPE_STRING;
        default:
            return OFXOSC_TYPE_NONE;
    }
}

//! One received OSC message: its address, int32/float32/string arguments and sender.
//! A plain value: each thread works on its own copies, and a copy or a move is all it takes
//! to hand one over. The sender is kept as an address and a port; only getRemoteIp makes text
//! of it. A message of a few arguments allocates nothing beyond its strings: a tracker's
//! stream is thousands a second, built on one thread and freed on another.
class ofxOscMessage {
public:
    //! The address text.
    std::string getAddress() const { return address; }
    //! The sender's IPv4 address as dotted-quad text; "" when no sender is recorded.
    std::string getRemoteIp() const;
    //! The sender's UDP port.
    int getRemotePort() const { return remotePort; }

    //! How many arguments the message carries.
    int getNumArgs() const { return int(count); }
    //! The type of the argument at index; OFXOSC_TYPE_NONE, with a notice, past the last one.
    ofxOscArgType getArgType(int index) const;
    //! The argument as int32: a float truncated, a string or a missing one 0, with a diagnostic.
    std::int32_t getArgAsInt32(int index) const;
    //! The argument as float: an int32 converted, a string or a missing one 0, with a diagnostic.
    float getArgAsFloat(int index) const;
    //! The argument as text; other types or a missing one give "", with a diagnostic.
    std::string getArgAsString(int index) const;

    //! Replaces the address text.
    void setAddress(std::string_view text) { address = text; }
    //! Records the sender, its address given as dotted-quad text (no sender when it is not).
    void setRemoteEndpoint(std::string_view ip, int port);
    //! Records the sender, its IPv4 address in host byte order.
    void setRemoteEndpoint(std::uint32_t address, int port) {
        remoteAddress = address;
        remotePort = port;
    }
    //! Appends an int32 argument.
    void addIntArg(std::int32_t value);
    //! Appends a float32 argument.
    void addFloatArg(float value);
    //! Appends a string argument.
    void addStringArg(std::string_view value);
    //! Makes room for count arguments and characters of strings, so that appending them
    //! allocates at most once each.
    void reserveArgs(std::size_t count, std::size_t characters = 0);
    //! Empties the message: address, sender and arguments; it keeps its memory for the next.
    void clear();

    //! Takes other's address and sender and appends its arguments to this message's.
    void copy(const ofxOscMessage& other);

    //! The memory the message holds, as a queue bounds it: the message itself, one argument
    //! record per argument, and every character of its texts, short ones included.
    std::size_t heldBytes() const;
    //! What heldBytes gives for a message with this many arguments and characters in its
    //! address and its strings: for a reader that counts them as it builds the message.
    static std::size_t heldBytesOf(std::size_t arguments, std::size_t characters) {
        return sizeof(ofxOscMessage) +
               (arguments > inlineArguments ? arguments : 0) * sizeof(Argument) + characters;
    }

private:
    // A string argument's characters are in texts, from offset.
    struct Argument {
        ofxOscArgType type;
        union {
            std::int32_t int32;
            float float32;
            struct {
                std::uint32_t offset;
                std::uint32_t length;
            } text;
        };
    };
    // Held in the message itself up to this many; past it, all in spilled.
    static constexpr std::size_t inlineArguments = 8;

    //! The type of *argument; OFXOSC_TYPE_NONE for null.
    static ofxOscArgType typeOf(const Argument* argument);
    //! The argument at index, or null, with the out-of-range notice, past the last one.
    const Argument* argumentAt(int index, const char* reader) const;
    //! The argument at index read as Number (int32 or float), for reader.
    template <typename Number>
    Number numberAt(int index, const char* reader) const;
    const Argument* begin() const { return count > inlineArguments ? spilled.data() : held; }
    //! A new last argument of type, its value for the caller to set.
    Argument& appended(ofxOscArgType type);
    std::string textOf(const Argument& argument) const {
        return texts.substr(argument.text.offset, argument.text.length);
    }

    std::string address;
    std::uint32_t remoteAddress = 0;
    int remotePort = 0;
    std::uint32_t count = 0;
    Argument held[inlineArguments] = {};
    std::vector<Argument> spilled;
    std::string texts;
};
