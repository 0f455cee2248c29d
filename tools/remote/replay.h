#pragma once

#include <istream>
#include <string>
#include <vector>

#include "oscPackets.h"

// Replay files: one message a line, "SECONDS ADDRESS TYPES ARGUMENTS...", the types as oscsend
// takes them (i, f, s), so that an oscsend line becomes a replay line by its time alone.
namespace remote {

struct TimedMessage {
    double seconds = 0;
    Message message;
};

//! The messages of a replay file in order; blank lines and lines starting with # are skipped.
//! Throws std::runtime_error naming the line for anything else it cannot read, and for times
//! that go backwards. name is used in those messages.
std::vector<TimedMessage> readReplay(std::istream& in, const std::string& name);

//! The number in text, all of it, or false.
bool parseNumber(const std::string& text, double& value);

}  // namespace remote
