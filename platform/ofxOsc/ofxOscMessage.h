#pragma once

#include <cstdint>
#include <string>
#include <vector>

//! The argument types a message can hold.
enum ofxOscArgType { OFXOSC_TYPE_NONE, OFXOSC_TYPE_INT32, OFXOSC_TYPE_FLOAT, OFXOSC_TYPE_STRING };

//! One received OSC message: its address, int32/float32/string arguments and sender.
class ofxOscMessage {
public:
    //! The address text.
    std::string getAddress() const { return address; }
    std::string getRemoteIp() const { return remoteIp; }
    int getRemotePort() const { return remotePort; }

    int getNumArgs() const { return int(arguments.size()); }
    ofxOscArgType getArgType(int index) const;
    //! The argument as int32: a float truncated, a string or a missing one 0, with a diagnostic.
    std::int32_t getArgAsInt32(int index) const;
    //! The argument as float: an int32 converted, a string or a missing one 0, with a diagnostic.
    float getArgAsFloat(int index) const;
    //! The argument as text; other types or a missing one give "", with a diagnostic.
    std::string getArgAsString(int index) const;

    void setAddress(const std::string& text) { address = text; }
    void setRemoteEndpoint(const std::string& ip, int port);
    void addIntArg(std::int32_t value);
    void addFloatArg(float value);
    void addStringArg(const std::string& value);

    //! Appends other's address, sender and arguments to this message.
    void copy(const ofxOscMessage& other);

private:
    struct Argument {
        ofxOscArgType type;
        std::int32_t intValue;
        float floatValue;
        std::string stringValue;
    };

    std::string address;
    std::string remoteIp;
    int remotePort = 0;
    std::vector<Argument> arguments;
};
