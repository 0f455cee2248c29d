#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

//! The argument types a message can hold.
enum ofxOscArgType { OFXOSC_TYPE_NONE, OFXOSC_TYPE_INT32, OFXOSC_TYPE_FLOAT, OFXOSC_TYPE_STRING };

//! One received OSC message: its address, int32/float32/string arguments and sender.
//! A plain value: each thread works on its own copies.
class ofxOscMessage {
public:
    //! The address text.
    std::string getAddress() const { return text.substr(0, addressLength); }
    //! The sender's IPv4 address as dotted-quad text.
    std::string getRemoteIp() const { return text.substr(addressLength, ipLength); }
    //! The sender's UDP port.
    int getRemotePort() const { return remotePort; }

    //! How many arguments the message carries.
    int getNumArgs() const { return int(arguments.size()); }
    //! The type of the argument at index; OFXOSC_TYPE_NONE, with a notice, past the last one.
    ofxOscArgType getArgType(int index) const;
    //! The argument as int32: a float truncated, a string or a missing one 0, with a diagnostic.
    std::int32_t getArgAsInt32(int index) const;
    //! The argument as float: an int32 converted, a string or a missing one 0, with a diagnostic.
    float getArgAsFloat(int index) const;
    //! The argument as text; other types or a missing one give "", with a diagnostic.
    std::string getArgAsString(int index) const;

    //! Replaces the address text.
    void setAddress(std::string_view address);
    //! Records the sender.
    void setRemoteEndpoint(std::string_view ip, int port);
    //! Appends an int32 argument.
    void addIntArg(std::int32_t value);
    //! Appends a float32 argument.
    void addFloatArg(float value);
    //! Appends a string argument.
    void addStringArg(std::string_view value);
    //! Makes room for count arguments, so that appending them allocates once.
    void reserveArgs(std::size_t count) { arguments.reserve(count); }
    //! Empties the message, address, sender and arguments, keeping its storage for reuse.
    void clear();

    //! Takes other's address and sender and appends its arguments to this message's.
    void copy(const ofxOscMessage& other);

private:
    // The queue keeps messages flattened, each in one record of bytes.
    friend class ofxOscMessageQueue;
    //! Bytes the message takes flattened, a multiple of 8.
    std::size_t flatSize() const;
    //! Writes the message, flatSize() bytes, at out.
    void flattenTo(char* out) const;
    //! copy() of a message flattened at in.
    void copyFlat(const char* in);
    //! flatSize() of the message flattened at in.
    static std::size_t flatSizeAt(const char* in);

    // Plain values, every character in `text`: a message then copies as two blocks of bytes,
    // whatever its arguments.
    struct Argument {
        ofxOscArgType type;
        // An int32's value, a float32's bits, or where a string's characters begin among the
        // string arguments' characters.
        std::uint32_t value;
        // A string's length.
        std::uint32_t length;
    };

    //! The argument at index, or null, with the out-of-range notice, past the last one.
    const Argument* argumentAt(int index, const char* reader) const;
    //! Where the string arguments' characters begin in text.
    std::size_t stringsBegin() const { return addressLength + ipLength; }

    // The address, then the sender's address, then the string arguments' characters.
    std::string text;
    std::uint32_t addressLength = 0;
    std::uint32_t ipLength = 0;
    int remotePort = 0;
    std::vector<Argument> arguments;
};
