#include "ofxOscMessage.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "ofOncePerSecond.h"
#include "ofStandardOutput.h"
#include "ofUtils.h"

namespace {
// What a getter says when it reads something other than what was asked for.
enum class Diagnostic { outOfRange, floatTruncated, int32Converted, notANumber, notAString };

// A program that reads a mistyped argument reads it in every message, and a sender sends
// hundreds a second: each diagnostic, for each address, getter, argument and type found, is
// said at most once a second, with how many more there were since. Any thread.
class Diagnostics {
public:
    void say(Diagnostic kind, const char* reader, int index, ofxOscArgType found,
             const std::string& address, const std::string& text) {
        const std::lock_guard<std::mutex> held(mutex);
        Kind key{reader, kind, index, found, address};
        if (counts.size() >= mostKinds && counts.count(key) == 0) {
            key = Kind{"", kind, 0, found, ""};
        }
        Count& count = counts[key];
        count.times.add();
        count.lastLine = std::string("ofxOscMessage::") + reader + ": " + text;
        sayDue(count, ofClock::now(), false);
    }

    // What the last second counted and did not say yet, since nothing later will.
    void sayUnsaid() {
        const std::lock_guard<std::mutex> held(mutex);
        const ofClock::time_point now = ofClock::now();
        for (auto& [kind, count] : counts) sayDue(count, now, true);
    }

private:
    struct Kind {
        // The reader's name as written in this file: one literal each.
        const char* reader;
        Diagnostic diagnostic;
        int index;
        ofxOscArgType found;
        std::string address;
        bool operator<(const Kind& other) const {
            return std::tie(reader, diagnostic, index, found, address) <
                   std::tie(other.reader, other.diagnostic, other.index, other.found,
                            other.address);
        }
    };
    struct Count {
        ofOncePerSecond times;
        // The latest one's line, said for all those counted since the last one said.
        std::string lastLine;
    };

    static void sayDue(Count& count, ofClock::time_point now, bool atExit) {
        const std::size_t due = count.times.due(now, atExit);
        if (due == 0) return;
        count.times.said(now);
        std::string line = count.lastLine;
        if (due > 1) line += " (and " + std::to_string(due - 1) + " more like it)";
        ofWriteLine(ofStandardStream::error, line);
    }

    // Addresses come from the network: past this many kinds, new ones share one count.
    static constexpr std::size_t mostKinds = 1024;
    std::mutex mutex;
    std::map<Kind, Count> counts;
};

Diagnostics& diagnostics() {
    // Never destroyed: the receiver says what is left when the app goes, at exit, after static
    // destructors may have run.
    static Diagnostics* const table = new Diagnostics;
    return *table;
}

void diagnose(Diagnostic kind, const char* reader, int index, ofxOscArgType found,
              const std::string& address, const std::string& text) {
    diagnostics().say(kind, reader, index, found, address, text);
}

const char* typeName(ofxOscArgType type) {
    switch (type) {
        case OFXOSC_TYPE_INT32:
            return "int32";
        case OFXOSC_TYPE_FLOAT:
            return "float";
        case OFXOSC_TYPE_STRING:
            return "string";
        case OFXOSC_TYPE_NONE:
            break;
    }
    return "none";
}
}  // namespace

const ofxOscMessage::Argument* ofxOscMessage::argumentAt(int index, const char* reader) const {
    if (index >= 0 && index < getNumArgs()) return &arguments[std::size_t(index)];
    diagnose(Diagnostic::outOfRange, reader, index, OFXOSC_TYPE_NONE, address,
             "index " + std::to_string(index) + " is out of range, " + address + " has " +
                 std::to_string(getNumArgs()) + " arguments");
    return nullptr;
}

ofxOscArgType ofxOscMessage::typeOf(const Argument* argument) {
    if (argument == nullptr) return OFXOSC_TYPE_NONE;
    if (std::holds_alternative<std::int32_t>(*argument)) return OFXOSC_TYPE_INT32;
    if (std::holds_alternative<float>(*argument)) return OFXOSC_TYPE_FLOAT;
    return OFXOSC_TYPE_STRING;
}

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    return typeOf(argumentAt(index, "getArgType"));
}

std::int32_t ofxOscMessage::getArgAsInt32(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsInt32");
    const ofxOscArgType type = typeOf(argument);
    switch (type) {
        case OFXOSC_TYPE_INT32:
            return std::get<std::int32_t>(*argument);
        case OFXOSC_TYPE_FLOAT:
            diagnose(Diagnostic::floatTruncated, "getArgAsInt32", index, type, address,
                     "warning: argument " + std::to_string(index) + " is a float, truncating it");
            // Senders put anything in a datagram: a float outside the int32 range takes the
            // nearest bound, and one that is not a number gives 0.
            return ofTruncateToInt(std::get<float>(*argument));
        case OFXOSC_TYPE_STRING:
        case OFXOSC_TYPE_NONE:
            break;
    }
    diagnose(Diagnostic::notANumber, "getArgAsInt32", index, type, address,
             "error: argument " + std::to_string(index) + " is " + typeName(type) +
                 ", not a number; reading 0");
    return 0;
}

float ofxOscMessage::getArgAsFloat(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsFloat");
    const ofxOscArgType type = typeOf(argument);
    switch (type) {
        case OFXOSC_TYPE_FLOAT:
            return std::get<float>(*argument);
        case OFXOSC_TYPE_INT32:
            diagnose(Diagnostic::int32Converted, "getArgAsFloat", index, type, address,
                     "warning: argument " + std::to_string(index) + " is an int32, converting it");
            return float(std::get<std::int32_t>(*argument));
        case OFXOSC_TYPE_STRING:
        case OFXOSC_TYPE_NONE:
            break;
    }
    diagnose(Diagnostic::notANumber, "getArgAsFloat", index, type, address,
             "error: argument " + std::to_string(index) + " is " + typeName(type) +
                 ", not a number; reading 0");
    return 0;
}

std::string ofxOscMessage::getArgAsString(int index) const {
    const Argument* argument = argumentAt(index, "getArgAsString");
    const ofxOscArgType type = typeOf(argument);
    if (type == OFXOSC_TYPE_STRING) return std::get<std::string>(*argument);
    diagnose(Diagnostic::notAString, "getArgAsString", index, type, address,
             "error: argument " + std::to_string(index) + " is " + typeName(type) +
                 ", not a string; reading \"\"");
    return "";
}

void ofxOscMessage::setRemoteEndpoint(std::string_view ip, int port) {
    remoteIp = ip;
    remotePort = port;
}

void ofxOscMessage::clear() { *this = ofxOscMessage(); }

void ofxOscMessage::copy(const ofxOscMessage& other) {
    if (&other == this) {
        // Appending a vector's elements to itself would read them while they move.
        const ofxOscMessage same = other;
        copy(same);
        return;
    }
    address = other.address;
    remoteIp = other.remoteIp;
    remotePort = other.remotePort;
    arguments.insert(arguments.end(), other.arguments.begin(), other.arguments.end());
}

std::size_t ofxOscMessage::heldBytes() const {
    std::size_t bytes = sizeof(ofxOscMessage) + address.size() + remoteIp.size() +
                        arguments.size() * sizeof(Argument);
    for (const Argument& argument : arguments) {
        if (const auto* text = std::get_if<std::string>(&argument)) bytes += text->size();
    }
    return bytes;
}

void ofxOscSayUnsaidDiagnostics() { diagnostics().sayUnsaid(); }
