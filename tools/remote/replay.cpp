/*
 * Reads a replay line by line into timed messages and refuses all of it at the first bad line,
 * with the name and line number before the reason. readReplay splits a line at white space,
 * parseNumber and argumentOf convert the fields, and messagePacket is run once as a trial to find
 * messages that are too long. The caller gets the full list or an exception, so a bad line shows
 * up before the first message is sent.
 */
#include "replay.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace remote {
namespace {

// Leaves value alone on failure. 3000000000 parses as a long long but fails the int32 comparison,
// and "12.5" fails because end stops at the dot.
bool parseInteger(const std::string& text, std::int32_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise count against this number.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = std::int32_t(parsed);
    return true;
}

Argument argumentOf(char type, const std::string& text, const std::string& where) {
    Argument argument;
    argument.type = type;
    double real = 0;
    switch (type) {
        case 'i':
            if (!parseInteger(text, argument.integer)) {
                throw std::runtime_error(where + "\"" + text + "\" is not an int32");
            }
            break;
        case 'f':
            if (!parseNumber(text, real)) {
                throw std::runtime_error(where + "\"" + text + "\" is not a number");
            }
            argument.real = float(real);
            break;
        case 's':
            argument.text = text;
            break;
        default:
            throw std::runtime_error(where + "type '" + std::string(1, type) +
                                     "' is not one of i, f, s");
    }
    return argument;
}

}  // namespace

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod gives infinity for an overflow such as 1e999, so this test refuses it along with a
    // written inf or nan.
    if (*end != '\0' || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::vector<TimedMessage> readReplay(std::istream& in, const std::string& name) {
    std::vector<TimedMessage> messages;
    std::string line;
    // The count goes up on skipped lines too, so it matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = name + ":" + std::to_string(number) + ": ";
        std::istringstream fields(line);
        std::string time;
        if (!(fields >> time) || time[0] == '#') continue;

        TimedMessage timed;
        if (!parseNumber(time, timed.seconds) || timed.seconds < 0) {
            throw std::runtime_error(where + "\"" + time + "\" is not a time in seconds");
        }
        // Equal times pass, which lets several messages go out at the same moment.
        if (!messages.empty() && timed.seconds < messages.back().seconds) {
            throw std::runtime_error(where + "the time goes backwards");
        }
        if (!(fields >> timed.message.address) || timed.message.address[0] != '/') {
            throw std::runtime_error(where + "an OSC address starting with / must follow the time");
        }
        std::string types;
        // May find nothing: a line that ends after the address has empty types and makes a message
        // without arguments.
        fields >> types;
        for (char type : types) {
            std::string value;
            // Fields end at white space, so a string argument is a single word.
            if (!(fields >> value)) {
                throw std::runtime_error(where + "the types \"" + types +
                                         "\" ask for more arguments than the line has");
            }
            timed.message.arguments.push_back(argumentOf(type, value, where));
        }
        std::string extra;
        if (fields >> extra) {
            throw std::runtime_error(where + "\"" + extra + "\" has no type in \"" + types + "\"");
        }
        try {
            messagePacket(timed.message);
        } catch (const std::runtime_error& tooLong) {
            throw std::runtime_error(where + tooLong.what());
        }
        messages.push_back(std::move(timed));
    }
    return messages;
}

}  // namespace remote
