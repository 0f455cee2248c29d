#include "commandLine.h"

#include <cmath>

#include "replay.h"

namespace remote {
namespace {

double numberOf(const std::string& what, const std::string& text) {
    double value = 0;
    if (!parseNumber(text, value)) throw UsageError(what + " must be a number, not \"" + text + "\"");
    return value;
}

double numberBetween(const std::string& what, const std::string& text, double low, double high) {
    const double value = numberOf(what, text);
    if (value < low || value > high) {
        throw UsageError(what + " must lie between " + std::to_string(int(low)) + " and " +
                         std::to_string(int(high)) + ", not " + text);
    }
    return value;
}

int wholeNumberBetween(const std::string& what, const std::string& text, int low, int high) {
    const double value = numberBetween(what, text, low, high);
    if (value != std::floor(value)) throw UsageError(what + " must be a whole number, not " + text);
    return int(value);
}

void expectCount(const std::vector<std::string>& words, std::size_t count, const char* form) {
    if (words.size() != count) throw UsageError(std::string("usage: embertrail-remote ") + form);
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& arguments) {
    Command command;
    std::vector<std::string> words;
    std::vector<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            command.kind = Command::Kind::help;
            return command;
        }
        // Negative numbers are values, so only a double dash starts an option.
        if (argument.rfind("--", 0) != 0) {
            words.push_back(argument);
            continue;
        }
        std::string value;
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.erase(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw UsageError(argument + " needs a value");
        }
        if (argument == "--host") {
            if (value.empty()) throw UsageError("--host needs a host name or address");
            command.host = value;
        } else if (argument == "--port") {
            command.port = wholeNumberBetween("--port", value, 1, 65535);
        } else if (argument == "--seconds") {
            command.seconds = numberBetween("--seconds", value, 0, 3600);
        } else if (argument == "--fps") {
            command.fps = numberBetween("--fps", value, 1, 1000);
        } else if (argument == "--id") {
            command.id = wholeNumberBetween("--id", value, 0, 2147483647);
        } else {
            throw UsageError("unknown option " + argument);
        }
        given.push_back(argument);
    }
    if (words.empty()) throw UsageError("say what to send: gesture, cursor, tilt or replay");

    const std::string& verb = words[0];
    if (verb == "help") {
        command.kind = Command::Kind::help;
        return command;
    }
    if (verb == "gesture") {
        expectCount(words, 2, "gesture eight|circle|line [--seconds S] [--fps F] [--id N]");
        const auto shape = shapeNamed(words[1]);
        if (!shape) throw UsageError("the gesture is eight, circle or line, not \"" + words[1] + "\"");
        command.kind = Command::Kind::gesture;
        command.shape = *shape;
    } else if (verb == "cursor") {
        expectCount(words, 3, "cursor X Y [--id N]   (X and Y from 0 to 1)");
        command.kind = Command::Kind::cursor;
        command.x = float(numberOf("X", words[1]));
        command.y = float(numberOf("Y", words[2]));
    } else if (verb == "tilt") {
        expectCount(words, 4, "tilt Q W E");
        command.kind = Command::Kind::tilt;
        command.q = float(numberOf("Q", words[1]));
        command.w = float(numberOf("W", words[2]));
        command.e = float(numberOf("E", words[3]));
    } else if (verb == "replay") {
        expectCount(words, 2, "replay FILE   (- reads standard input)");
        command.kind = Command::Kind::replay;
        command.file = words[1];
    } else {
        throw UsageError("unknown command \"" + verb + "\"; it is gesture, cursor, tilt or replay");
    }

    for (const std::string& option : given) {
        const bool fits = option == "--host" || option == "--port" ||
                          (option == "--id" && (verb == "gesture" || verb == "cursor")) ||
                          ((option == "--seconds" || option == "--fps") && verb == "gesture");
        if (!fits) throw UsageError(option + " does not apply to " + verb);
    }
    return command;
}

std::string usage() {
    return R"(embertrail-remote: drives embertrail over OSC, as a TUIO tracker or a phone would.

usage: embertrail-remote [--host HOST] [--port PORT] COMMAND

commands:
  gesture eight|circle|line [--seconds S] [--fps F] [--id N]
                     draws the shape with one TUIO cursor for S seconds (3) at F frames
                     a second (60), then lifts it
  cursor X Y [--id N]
                     one touch at X, Y (0 to 1 from the top-left corner), then lifts it
  tilt Q W E         the phone's accelerometer: Q drifts everything down, W to the right,
                     and Q also sizes the circles on the trail; tilt 0 0 0 levels it
  replay FILE        sends the messages of FILE (- for standard input) at their times:
                     one a line, "SECONDS ADDRESS TYPES ARGUMENTS", types i, f or s
                     as oscsend takes them; # starts a comment

options:
  --host HOST        where embertrail runs (127.0.0.1)
  --port PORT        its UDP port (12345)
  --help             this text

TUIO goes out as TUIO 1.1 on /tuio/2Dcur, one bundle per frame (source, alive, set, fseq);
the tilt as /msaremote/accelerometer with three floats.

examples:
  embertrail-remote gesture eight
  embertrail-remote gesture circle --seconds 5 --fps 30
  embertrail-remote cursor 0.5 0.25
  embertrail-remote tilt 0.05 0 0
  embertrail-remote --host 192.168.1.20 gesture line
  printf '0 /msaremote/accelerometer fff 0.1 0 0\n1 /msaremote/accelerometer fff 0 0 0\n' |
      embertrail-remote replay -
)";
}

}  // namespace remote
