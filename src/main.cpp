#include <arpa/inet.h>
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ofMain.h"
#include "testApp.h"

namespace {
// The second form is every option together, in the form help2man reads for the manual page.
const char* const usageLine =
    "Usage: embertrail [--max-trail N]\n"
    "  or:  embertrail [OPTION]...";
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
  --port N        listen on UDP port N (1 to 65535) instead of 12345
  --multicast GROUP
                  join the IPv4 multicast group GROUP (224.0.0.0/4) on the port,
                  beside the other screens of this host that join it
  --region X0,Y0,X1,Y1
                  show only this part of the tracker's surface, in fractions of
                  its size from the top-left corner (0,0,1,1); 0,0,0.5,1 is the
                  left half
  --help          show this help and exit
  --version       show the version and exit

Report bugs to: maintainers@users.noreply.c-seed-4badac96.example
Read more: man embertrail, /usr/share/doc/embertrail/README.md
)";

// As GNU programs give it, so that help2man and packagers find the licence.
const char* const versionText = "embertrail " EMBERTRAIL_VERSION R"(
Copyright (C) 2026 embertrail maintainers
License MIT: <https://opensource.org/license/mit>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

[[noreturn]] void usageError(const std::string& reason) {
    std::cerr << "embertrail: " << reason << "\n"
              << usageLine << "\n"
              << "Try 'embertrail --help' for more.\n";
    std::exit(2);
}

// A whole number from lowest to highest, all of [begin, end) and nothing before or after it.
template <typename Number>
std::optional<Number> wholeNumberIn(const char* begin, const char* end, Number lowest,
                                    Number highest) {
    Number value = 0;
    const auto read = std::from_chars(begin, end, value);
    if (begin == end || read.ec != std::errc() || read.ptr != end || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

std::size_t trailLimitOf(const std::string& text) {
    const auto value =
        wholeNumberIn<std::size_t>(text.data(), text.data() + text.size(), 1, largestTrailLimit);
    if (!value) {
        usageError("--max-trail takes a whole number of points from 1 to " +
                   std::to_string(largestTrailLimit) + ", not \"" + text + "\"");
    }
    return *value;
}

struct windowSize {
    int width = 0;
    int height = 0;
};

windowSize windowSizeOf(const std::string& text) {
    const std::size_t cross = text.find('x');
    std::optional<int> width;
    std::optional<int> height;
    if (cross != std::string::npos) {
        width = wholeNumberIn(text.data(), text.data() + cross, 1, largestWindowSide);
        height =
            wholeNumberIn(text.data() + cross + 1, text.data() + text.size(), 1, largestWindowSide);
    }
    if (!width || !height) {
        usageError("--window takes a size WxH, each side a whole number of pixels from 1 to " +
                   std::to_string(largestWindowSide) + ", not \"" + text + "\"");
    }
    return {*width, *height};
}

int portOf(const std::string& text) {
    const auto value = wholeNumberIn(text.data(), text.data() + text.size(), 1, 65535);
    if (!value) usageError("--port takes a UDP port from 1 to 65535, not \"" + text + "\"");
    return *value;
}

std::string multicastGroupOf(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1 || !IN_MULTICAST(ntohl(address.s_addr))) {
        usageError(
            "--multicast takes an IPv4 multicast group, 224.0.0.0 to 239.255.255.255, "
            "not \"" +
            text + "\"");
    }
    return text;
}

screenRegion regionOf(const std::string& text) {
    std::vector<float> fractions;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        float value = -1;
        const auto read = std::from_chars(text.data() + start, text.data() + comma, value);
        // Not a number, or one outside 0..1 (NaN among them), ends the list here.
        if (read.ec != std::errc() || read.ptr != text.data() + comma || !(value >= 0) ||
            !(value <= 1)) {
            fractions.clear();
            break;
        }
        fractions.push_back(value);
        start = comma + 1;
    }
    if (fractions.size() != 4) {
        usageError("--region takes four fractions X0,Y0,X1,Y1 from 0 to 1, not \"" + text + "\"");
    }
    const screenRegion region{fractions[0], fractions[1], fractions[2], fractions[3]};
    if (!(region.x0 < region.x1 && region.y0 < region.y1)) {
        usageError("--region needs X0 < X1 and Y0 < Y1, not \"" + text + "\"");
    }
    return region;
}

// What the command line asks for; with no options, what the program always did.
struct startOptions {
    std::size_t trailLimit = 0;
    int oscPort = OSC_PORT;
    std::string multicastGroup;
    screenRegion region;
    //! None: full screen.
    std::optional<windowSize> window;
};

// Runs before anything is opened: help, the version and a bad command line end the program
// here, with nothing on the screen.
startOptions optionsFrom(int argc, char** argv) {
    enum { maxTrail = 1, window, port, multicast, region, help, version };
    const option known[] = {{"max-trail", required_argument, nullptr, maxTrail},
                            {"window", required_argument, nullptr, window},
                            {"port", required_argument, nullptr, port},
                            {"multicast", required_argument, nullptr, multicast},
                            {"region", required_argument, nullptr, region},
                            {"help", no_argument, nullptr, help},
                            {"version", no_argument, nullptr, version},
                            {nullptr, 0, nullptr, 0}};
    startOptions chosenOptions;
    // The messages are our own, in one form.
    opterr = 0;
    int chosen;
    while ((chosen = getopt_long(argc, argv, ":", known, nullptr)) != -1) {
        switch (chosen) {
            case maxTrail:
                chosenOptions.trailLimit = trailLimitOf(optarg);
                break;
            case window:
                chosenOptions.window = windowSizeOf(optarg);
                break;
            case port:
                chosenOptions.oscPort = portOf(optarg);
                break;
            case multicast:
                chosenOptions.multicastGroup = multicastGroupOf(optarg);
                break;
            case region:
                chosenOptions.region = regionOf(optarg);
                break;
            case help:
                std::cout << usageLine << "\n\n" << helpText;
                std::exit(0);
            case version:
                std::cout << versionText;
                std::exit(0);
            case ':':
                usageError(std::string(argv[optind - 1]) + " needs a value");
            default:
                usageError(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (optind < argc) usageError(std::string("unexpected argument \"") + argv[optind] + "\"");
    return chosenOptions;
}
}  // namespace

int main(int argc, char** argv) {
    ofSanitizeStandardDescriptors();
    const char* const programName = "embertrail";
    ofSetProgramName(programName);
    const startOptions chosen = optionsFrom(argc, argv);
    ofAppGlutWindow window(programName);
    if (chosen.window) {
        ofSetupOpenGL(&window, chosen.window->width, chosen.window->height, OF_WINDOW);
    } else {
        ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    }
    testApp* app = new testApp();
    app->trailLimit = chosen.trailLimit;
    app->oscPort = chosen.oscPort;
    app->multicastGroup = chosen.multicastGroup;
    app->region = chosen.region;
    ofRunApp(app);
}
