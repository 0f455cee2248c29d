#include <getopt.h>

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ofMain.h"
#include "testApp.h"

namespace {
const char* const usageLine = "Usage: embertrail [--max-trail N]";
const std::size_t largestTrailLimit = 100000000;

const char* const helpText =
    R"(Fills the screen with a trail of points that sheds red particles where the pointer drags,
or where TUIO cursors arrive over OSC on UDP port 12345; a phone's accelerometer tilts it.
A press, or the OSC message /embertrail/clear, clears the scene; Escape ends the program.

Options:
  --max-trail N   keep at most N trail points, the oldest going first; without it the
                  trail grows until a press or a clear
  --help          show this help and exit
  --version       show the version and exit
)";

[[noreturn]] void usageError(const std::string& reason) {
    std::cerr << "embertrail: " << reason << "\n"
              << usageLine << "\n"
              << "Try 'embertrail --help' for more.\n";
    std::exit(2);
}

std::size_t trailLimitOf(const std::string& text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, value);
    if (text.empty() || read.ec != std::errc() || read.ptr != end || value < 1 ||
        value > largestTrailLimit) {
        usageError("--max-trail takes a whole number of points from 1 to " +
                   std::to_string(largestTrailLimit) + ", not \"" + text + "\"");
    }
    return value;
}

// Runs before anything is opened: help, the version and a bad command line end the program
// here, with nothing on the screen.
std::size_t trailLimitFrom(int argc, char** argv) {
    enum { maxTrail = 1, help, version };
    const option options[] = {{"max-trail", required_argument, nullptr, maxTrail},
                              {"help", no_argument, nullptr, help},
                              {"version", no_argument, nullptr, version},
                              {nullptr, 0, nullptr, 0}};
    std::size_t trailLimit = 0;
    // The messages are our own, in one form.
    opterr = 0;
    int chosen;
    while ((chosen = getopt_long(argc, argv, ":", options, nullptr)) != -1) {
        switch (chosen) {
            case maxTrail:
                trailLimit = trailLimitOf(optarg);
                break;
            case help:
                std::cout << usageLine << "\n\n" << helpText;
                std::exit(0);
            case version:
                std::cout << "embertrail " EMBERTRAIL_VERSION "\n";
                std::exit(0);
            case ':':
                usageError(std::string(argv[optind - 1]) + " needs a value");
            default:
                usageError(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (optind < argc) usageError(std::string("unexpected argument \"") + argv[optind] + "\"");
    return trailLimit;
}
}  // namespace

int main(int argc, char** argv) {
    ofSanitizeStandardDescriptors();
    const std::size_t trailLimit = trailLimitFrom(argc, argv);
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    testApp* app = new testApp();
    app->trailLimit = trailLimit;
    ofRunApp(app);
}
