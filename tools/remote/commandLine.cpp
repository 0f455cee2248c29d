/*
 * Turns the arguments after the program name into one Command, or throws UsageError with the text
 * to show. readArguments first splits words from option pairs without judging either.
 * parseCommandLine then applies the options, looks the first word up in the verbs table, and lets
 * that entry decide the word count, the permitted options and the function that reads the words.
 * Because values are checked while the options are applied, a bad value is reported before a
 * missing or unknown verb.
 */
#include "commandLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "replay.h"

namespace remote {
namespace {

// parseNumber has to use up the whole text and find a finite value, so "3x", an empty text, "inf"
// and "nan" all end in this error. what names the option or word in the message.
double numberOf(const std::string& what, const std::string& text) {
    double value = 0;
    if (!parseNumber(text, value))
        throw UsageError(what + " must be a number, not \"" + text + "\"");
    return value;
}

// Both ends are allowed. The bounds are printed through int to read "1 and 1000" instead of with
// to_string's six decimals, which fits because the callers here pass whole bounds.
double numberBetween(const std::string& what, const std::string& text, double low, double high) {
    const double value = numberOf(what, text);
    if (value < low || value > high) {
        throw UsageError(what + " must lie between " + std::to_string(int(low)) + " and " +
                         std::to_string(int(high)) + ", not " + text);
    }
    return value;
}

// The range check comes first, so the value is known to fit an int before the cast: 2147483648 for
// --id fails there, while 2.5 for --ttl passes it and fails on floor. Since a double is read
// first, "1e3" is accepted as 1000.
int wholeNumberBetween(const std::string& what, const std::string& text, int low, int high) {
    const double value = numberBetween(what, text, low, high);
    if (value != std::floor(value)) throw UsageError(what + " must be a whole number, not " + text);
    return int(value);
}

// The words and the options of a command line, as they were given.
struct Arguments {
    bool help = false;
    bool version = false;
    std::vector<std::string> words;
    // Names keep their dashes. Order and repeats are kept as well, so when a port is given twice
    // the later one wins on being applied.
    std::vector<std::pair<std::string, std::string>> options;
};

Arguments readArguments(const std::vector<std::string>& arguments) {
    Arguments read;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // Help and version end the reading at once, so "--port abc --help" shows the help: the bad
        // port has been split off but not checked yet.
        if (argument == "--help" || argument == "-h") {
            read.help = true;
            return read;
        }
        if (argument == "--version") {
            read.version = true;
            return read;
        }
        // Negative numbers are values, so only a double dash starts an option.
        if (argument.rfind("--", 0) != 0) {
            // A lone - lands here too, which is how replay gets its word for standard input.
            read.words.push_back(argument);
            continue;
        }
        std::string value;
        // Only the first equals sign splits, so a value may hold more of them: "--host=a=b" gives
        // --host and "a=b". "--host=" gives an empty value, which applyOption refuses.
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.erase(equals);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument whatever it looks like and steps past it, so "--id -3"
            // reaches the range check as a value and is never read as a word.
            value = arguments[++i];
        } else {
            throw UsageError(argument + " needs a value");
        }
        read.options.emplace_back(argument, value);
    }
    return read;
}

// Checks one value and stores it in its field. Whether the option suits the verb is left to
// parseCommandLine, so a new option needs a branch here and, unless it is common to all verbs, an
// entry in the table for each verb that takes it.
void applyOption(const std::string& option, const std::string& value, Command& command) {
    if (option == "--host") {
        if (value.empty()) throw UsageError("--host needs a host name or address");
        command.host = value;
    } else if (option == "--port") {
        command.port = wholeNumberBetween("--port", value, 1, 65535);
    } else if (option == "--ttl") {
        command.ttl = wholeNumberBetween("--ttl", value, 1, 255);
    } else if (option == "--seconds") {
        // Zero is allowed, as stroke makes at least two frames whatever the length.
        command.seconds = numberBetween("--seconds", value, 0, 3600);
    } else if (option == "--fps") {
        command.fps = numberBetween("--fps", value, 1, 1000);
    } else if (option == "--id") {
        command.id = wholeNumberBetween("--id", value, 0, 2147483647);
    } else {
        throw UsageError("unknown option " + option);
    }
}

// The words after the verb.
using Words = std::vector<std::string>;

// The readers index words unchecked. They rely on parseCommandLine having compared the count with
// the table first, and words[0] is the verb itself.
void readGesture(const Words& words, Command& command) {
    const auto shape = shapeNamed(words[1]);
    if (!shape) throw UsageError("the gesture is eight, circle or line, not \"" + words[1] + "\"");
    command.shape = *shape;
}

void readCursor(const Words& words, Command& command) {
    command.x = float(numberOf("X", words[1]));
    command.y = float(numberOf("Y", words[2]));
}

void readTilt(const Words& words, Command& command) {
    command.q = float(numberOf("Q", words[1]));
    command.w = float(numberOf("W", words[2]));
    command.e = float(numberOf("E", words[3]));
}

// Only stores the path. The file is opened when the command runs, so an unreadable one ends with
// exit status 1 and not as a usage error with 2.
void readReplay(const Words& words, Command& command) { command.file = words[1]; }

// Fills the reader slot of verbs without further words, so the call in parseCommandLine needs no
// null check.
void readNothing(const Words&, Command&) {}

// Every verb: how many words it takes with itself, its usage, the options it takes beside
// --host, --port and --ttl, and what reads its words.
struct Verb {
    const char* name;
    Command::Kind kind;
    std::size_t words;
    // Printed after the program name when the number of words is wrong.
    const char* form;
    std::vector<std::string> options;
    void (*read)(const Words&, Command&);
};

// The messages in parseCommandLine and the text in usage spell the verbs out on their own, so a
// change to this table has to be repeated there by hand.
const Verb verbs[] = {
    {"gesture",
     Command::Kind::gesture,
     2,
     "gesture eight|circle|line [--seconds S] [--fps F] [--id N]",
     {"--seconds", "--fps", "--id"},
     readGesture},
    {"cursor",
     Command::Kind::cursor,
     3,
     "cursor X Y [--id N]   (X and Y from 0 to 1)",
     {"--id"},
     readCursor},
    {"tilt", Command::Kind::tilt, 4, "tilt Q W E", {}, readTilt},
    {"clear", Command::Kind::clear, 1, "clear", {}, readNothing},
    {"replay", Command::Kind::replay, 2, "replay FILE   (- reads standard input)", {}, readReplay},
    {"help", Command::Kind::help, 1, "help", {}, readNothing},
};

// Gives a pointer into the static table, valid for the whole run, or null when no name matches
// exactly, case included.
const Verb* verbNamed(const std::string& name) {
    for (const Verb& verb : verbs) {
        if (name == verb.name) return &verb;
    }
    return nullptr;
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& arguments) {
    const Arguments read = readArguments(arguments);
    Command command;
    // A fresh Command already has the kind help, so it can be returned as it is.
    if (read.help) return command;
    if (read.version) {
        command.kind = Command::Kind::version;
        return command;
    }
    for (const auto& [option, value] : read.options) applyOption(option, value, command);
    if (read.words.empty()) {
        throw UsageError("say what to send: gesture, cursor, tilt, clear or replay");
    }

    const Verb* verb = verbNamed(read.words[0]);
    if (verb == nullptr) {
        throw UsageError("unknown command \"" + read.words[0] +
                         "\"; it is gesture, cursor, tilt, clear or replay");
    }
    // Too many words fail like too few: "clear now" has 2 against 1. This check is also what makes
    // the indexing in the readers valid.
    if (read.words.size() != verb->words) {
        throw UsageError(std::string("usage: embertrail-remote ") + verb->form);
    }
    // Goes through the options as given, because the filled Command no longer tells a default from
    // a value that was set. For "tilt 0 0 0 --id 2" the id is valid by itself, but tilt's list is
    // empty, so it is refused here.
    for (const auto& [option, value] : read.options) {
        const bool fits =
            option == "--host" || option == "--port" || option == "--ttl" ||
            std::find(verb->options.begin(), verb->options.end(), option) != verb->options.end();
        if (!fits) throw UsageError(option + " does not apply to " + verb->name);
    }
    command.kind = verb->kind;
    verb->read(read.words, command);
    return command;
}

std::string usage() {
    return R"(Usage: embertrail-remote [--host HOST] [--port PORT] [--ttl N] COMMAND

Drives embertrail over OSC, as a TUIO tracker or a phone would.

Commands:
  gesture eight|circle|line [--seconds S] [--fps F] [--id N]
                     draws the shape with one TUIO cursor for S seconds (3)
                     at F frames a second (60), then lifts it
  cursor X Y [--id N]
                     one touch at X, Y (0 to 1 from the top-left corner),
                     then lifts it
  tilt Q W E         the phone's accelerometer: Q drifts everything down,
                     W to the right, and Q also sizes the circles on the
                     trail; tilt 0 0 0 levels it
  clear              clears embertrail's trail and particles, as a press does
  replay FILE        sends the messages of FILE (- for standard input) at
                     their times: one a line,
                     "SECONDS ADDRESS TYPES ARGUMENTS", types i, f or s as
                     oscsend takes them; # starts a comment

Options:
  --host HOST        where embertrail runs (127.0.0.1), or the multicast group
                     its screens joined with --multicast
  --port PORT        its UDP port (12345)
  --ttl N            how many routers a datagram to a multicast group may cross,
                     from 1 to 255 (1: this network only)
  --help             this text
  --version          the version

TUIO goes out as TUIO 1.1 on /tuio/2Dcur, one bundle per frame (source,
alive, set, fseq); the tilt as /msaremote/accelerometer with three floats;
clear as /embertrail/clear.

Examples:
  embertrail-remote gesture eight
                     a figure of eight, 3 seconds at 60 frames a second
  embertrail-remote gesture circle --seconds 5 --fps 30
                     a slower circle at half the frame rate
  embertrail-remote cursor 0.5 0.25
                     one touch in the middle of the upper half
  embertrail-remote tilt 0.05 0 0
                     tilts the scene downwards; tilt 0 0 0 levels it
  embertrail-remote clear
                     clears the scene, as a press does
  embertrail-remote --host 192.168.1.20 gesture line
                     a line on the screen of another machine
  embertrail-remote --host 239.255.0.1 gesture eight
                     a figure of eight on every screen of the group
  echo '0 /msaremote/accelerometer fff 0.1 0 0' | embertrail-remote replay -
                     the tilt of a replay read from standard input

Report bugs to: maintainers@users.noreply.c-seed-4badac96.example
Read more: man embertrail-remote, man embertrail
)";
}

}  // namespace remote
