#include <getopt.h>

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "ofMain.h"
#include "testApp.h"

namespace {
const char* const usageLine = "Usage: embertrail [--max-trail N]";
const std::size_t largestTrailLimit = 100000000;
// Mesa draws into no larger a viewport (its GL_MAX_VIEWPORT_DIMS), and a side of an X window
// stops at 32767 anyway.
const int largestWindowSide = 16384;

// Lines of at most 80 columns, for a terminal of that width.
const char* const helpText =
    R"(Fills the screen with a trail of points that sheds red particles where the
pointer drags, or where TUIO cursors arrive over OSC on UDP port 12345; a
phone's accelerometer tilts it. A press, or the OSC message /embertrail/clear,
clears the scene; Escape ends the program.

Options:
  --max-trail N   keep at most N trail points, the oldest going first; without
                  it the trail grows until a press or a clear
  --window WxH    a window of W x H pixels, each side from 1 to 16384, titled
                  embertrail, instead of full screen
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

struct WindowSize {
    int width = 0;
    int height = 0;
};

// A side of a window: a whole number of pixels, nothing before or after it.
std::optional<int> windowSideOf(const char* begin, const char* end) {
    int side = 0;
    const auto read = std::from_chars(begin, end, side);
    if (begin == end || read.ec != std::errc() || read.ptr != end || side < 1 ||
        side > largestWindowSide) {
        return std::nullopt;
    }
    return side;
}

WindowSize windowSizeOf(const std::string& text) {
    const std::size_t cross = text.find('x');
    std::optional<int> width;
    std::optional<int> height;
    if (cross != std::string::npos) {
        width = windowSideOf(text.data(), text.data() + cross);
        height = windowSideOf(text.data() + cross + 1, text.data() + text.size());
    }
    if (!width || !height) {
        usageError("--window takes a size WxH, each side a whole number of pixels from 1 to " +
                   std::to_string(largestWindowSide) + ", not \"" + text + "\"");
    }
    return {*width, *height};
}

struct Options {
    std::size_t trailLimit = 0;
    //! None: full screen.
    std::optional<WindowSize> window;
};

// Runs before anything is opened: help, the version and a bad command line end the program
// here, with nothing on the screen.
Options optionsFrom(int argc, char** argv) {
    enum { maxTrail = 1, window, help, version };
    const option options[] = {{"max-trail", required_argument, nullptr, maxTrail},
                              {"window", required_argument, nullptr, window},
                              {"help", no_argument, nullptr, help},
                              {"version", no_argument, nullptr, version},
                              {nullptr, 0, nullptr, 0}};
    Options given;
    // The messages are our own, in one form.
    opterr = 0;
    int chosen;
    while ((chosen = getopt_long(argc, argv, ":", options, nullptr)) != -1) {
        switch (chosen) {
            case maxTrail:
                given.trailLimit = trailLimitOf(optarg);
                break;
            case window:
                given.window = windowSizeOf(optarg);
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
    return given;
}
}  // namespace

int main(int argc, char** argv) {
    const Options options = optionsFrom(argc, argv);
    ofAppGlutWindow window;
    if (options.window) {
        ofSetupOpenGL(&window, options.window->width, options.window->height, OF_WINDOW);
    } else {
        ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    }
    testApp* app = new testApp();
    app->trailLimit = options.trailLimit;
    ofRunApp(app);
}
