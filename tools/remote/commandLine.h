#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "gesture.h"

// What the user asked embertrail-remote to do.
namespace remote {

struct Command {
    enum class Kind { help, version, gesture, cursor, tilt, clear, replay };
    Kind kind = Kind::help;
    std::string host = "127.0.0.1";
    int port = 12345;
    // How many routers a datagram to a multicast group may cross: 1 keeps it on this network.
    int ttl = 1;
    // gesture
    Shape shape = Shape::eight;
    double seconds = 3;
    double fps = 60;
    // gesture and cursor: the TUIO session id
    int id = 1;
    // cursor
    float x = 0;
    float y = 0;
    // tilt
    float q = 0;
    float w = 0;
    float e = 0;
    // replay: a path, or - for standard input
    std::string file;
};

//! A command line that does not say anything embertrail-remote can do; what() tells why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

//! The command in the arguments after the program name; throws UsageError.
Command parseCommandLine(const std::vector<std::string>& arguments);

//! The text of --help, with examples.
std::string usage();

}  // namespace remote
