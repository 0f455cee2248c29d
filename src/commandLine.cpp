/*
 * Turns the command line into one startOptions value, or ends the program. Each option's text goes
 * through a converter of its own, which returns a value inside its range or calls usageError, so
 * nothing half-read gets into the result. The getopt_long loop in optionsFrom refuses repeats and
 * stores the values one at a time. Checks that involve two options wait until the loop is over,
 * because options may come in either order. Help and the version end the program with status 0 as
 * soon as they are met, a refusal with status 2.
 */
#include "commandLine.h"

#include <arpa/inet.h>
#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {
// The second form is every option together, in the form help2man reads for the manual page.
const char* const usageLine =
    "Usage: embertrail [--max-trail N]\n"
    "  or:  embertrail [OPTION]...";
const std::size_t largestTrailLimit = 100000000;
// Mesa draws into no larger a viewport (its GL_MAX_VIEWPORT_DIMS), and a side of an X window
// stops at 32767 anyway.
const int largestWindowSide = 16384;
// X places windows by signed 16-bit coordinates.
const int largestWindowOffset = 32767;
const int largestMonitor = 255;
// Also keeps sums small: prepareFrames multiplies a screen's side by the grid's, at most 16384 *
// 64 = 1048576, far inside an int.
const int largestWallSide = 64;

// Lines of at most 80 columns, for a terminal of that width.
const char* const helpText =
    R"(Fills the screen with a trail of points that sheds red particles where the
pointer drags, or where TUIO cursors arrive over OSC on UDP port 12345; a
phone's accelerometer tilts it. A press, or the OSC message /embertrail/clear,
clears the scene; Escape ends the program.

Options:
  --max-trail N   keep at most N trail points, the oldest going first; without
                  it the trail grows until a press or a clear
  --window WxH[+X+Y]
                  a window of W x H pixels, each side from 1 to 16384, titled
                  embertrail, instead of full screen; +X+Y puts its top-left
                  corner X, Y pixels from the screen's (or the monitor's)
  --monitor N     on monitor N of the X screen, from 0 as xrandr --listmonitors
                  counts them: full screen covers that monitor alone
  --port N        listen on UDP port N (1 to 65535) instead of 12345
                  (on every network interface: from any host that reaches it)
  --multicast GROUP
                  join the IPv4 multicast group GROUP (224.0.0.0/4) on the port,
                  beside the other screens of this host that join it; only
                  datagrams sent to GROUP are taken then
  --region X0,Y0,X1,Y1
                  show only this part of the tracker's surface, in fractions of
                  its size from the top-left corner (0,0,1,1); 0,0,0.5,1 is the
                  left half
  --trail-per-cursor
                  each TUIO cursor draws a trail of its own, which ends when
                  the tracker no longer lists the cursor alive; the pointer
                  draws one more; a press or a clear ends them all
  --fps N         draw at most N frames a second (1 to 1000), sleeping between
                  them; without it as many as the machine can draw
  --no-status     leave out the status line, showing only the scene
  --wall COLSxROWS
                  be a screen of a wall of COLS x ROWS screens of one size that
                  show one scene, under mpirun in embertrail-wall, one process a
                  screen: rank r shows column r mod COLS, row r div COLS
  --seed N        seed the random numbers with N (0 to 4294967295) instead of
                  the clock: the same seed and the same input give the same
                  frames
  --record FILE   write the seed, the window's size and every frame's pointer
                  and OSC input to FILE, an OSC stream that --replay plays
  --replay FILE   play the performance recorded in FILE at its seed, size and
                  frames, taking nothing from the pointer or the network, and
                  exit when it ends
  --frames-to DIR save every frame shown as DIR/frame-000001.png on; live, a
                  frame the disk cannot take at once is left out
  --no-vsync      swap frames at once instead of waiting for the display's
                  refresh, drawing as many frames as the machine can
  -h, --help      show this help and exit
  --version       show the version and exit

Each option may be given once.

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

// A whole number from lowest to highest, all of [begin, end) and nothing before or after it.
template <typename Number>
std::optional<Number> wholeNumberIn(const char* begin, const char* end, Number lowest,
                                    Number highest) {
    // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" are refused. A minus
    // sign is read only when Number is signed: "-1" fails as a size_t while parsing, and as an int
    // by lying below lowest.
    Number value = 0;
    const auto read = std::from_chars(begin, end, value);
    // read.ptr is where the digits stopped, so "12abc" fails there although 12 was read. A number
    // too large for the type sets read.ec and leaves value at 0, which is why the range test alone
    // would not do.
    if (begin == end || read.ec != std::errc() || read.ptr != end || value < lowest ||
        value > highest) {
        // Nothing is said here: each caller words its own message, with its option's name and
        // range.
        return std::nullopt;
    }
    return value;
}

// Starts at 1 because a trailLimit of 0 is how startOptions says there is no limit; layPoint in
// testApp.cpp trims only when it is above 0.
std::size_t trailLimitOf(const std::string& text) {
    const auto value =
        wholeNumberIn<std::size_t>(text.data(), text.data() + text.size(), 1, largestTrailLimit);
    if (!value) {
        usageError("--max-trail takes a whole number of points from 1 to " +
                   std::to_string(largestTrailLimit) + ", not \"" + text + "\"");
    }
    return *value;
}

// WxH, then +X+Y as X geometry writes a place; the offsets from the right or the bottom edge
// that X geometry also allows (-X-Y) are refused.
windowSize windowSizeOf(const std::string& text) {
    // With no plus sign find gives npos, which min turns into the text's length, so plus is the
    // end of the size part either way. "800x600+10+20" has cross 3 and plus 7; "800x600" has cross
    // 3 and plus 7, its length.
    const std::size_t plus = std::min(text.find('+'), text.size());
    const std::size_t cross = text.find('x');
    std::optional<int> width;
    std::optional<int> height;
    // A missing x is npos and so never below plus; an x that comes after the plus sign fails too.
    // In both cases width and height stay empty and the message below is given.
    if (cross < plus) {
        width = wholeNumberIn(text.data(), text.data() + cross, 1, largestWindowSide);
        height = wholeNumberIn(text.data() + cross + 1, text.data() + plus, 1, largestWindowSide);
    }
    if (!width || !height) {
        usageError("--window takes a size WxH, each side a whole number of pixels from 1 to " +
                   std::to_string(largestWindowSide) + ", not \"" + text + "\"");
    }
    windowSize size{*width, *height, std::nullopt};
    // No plus sign means no place was asked for, and place stays empty, which main reads as
    // leaving the window where the window system puts it.
    if (plus == text.size()) return size;
    // The second plus sign parts X from Y: in "800x600+10+20" it is at 10, giving 10 and 20. With
    // only one, as in "800x600+10", x and y stay empty and the text is refused.
    const std::size_t second = text.find('+', plus + 1);
    std::optional<int> x;
    std::optional<int> y;
    if (second != std::string::npos) {
        // A signed offset such as "+-5+0" is read as -5 and fails the lower bound of 0; "++5"
        // leaves X with no text and fails as well.
        x = wholeNumberIn(text.data() + plus + 1, text.data() + second, 0, largestWindowOffset);
        y = wholeNumberIn(text.data() + second + 1, text.data() + text.size(), 0,
                          largestWindowOffset);
    }
    if (!x || !y) {
        usageError(
            "--window takes its place as +X+Y after the size, each a whole number of "
            "pixels from 0 to " +
            std::to_string(largestWindowOffset) + ", not \"" + text + "\"");
    }
    size.place = windowPlace{*x, *y};
    return size;
}

int monitorOf(const std::string& text) {
    const auto value = wholeNumberIn(text.data(), text.data() + text.size(), 0, largestMonitor);
    if (!value) {
        usageError("--monitor takes a monitor's number from 0 to " +
                   std::to_string(largestMonitor) + ", not \"" + text + "\"");
    }
    return *value;
}

// 0 is refused rather than taken as no cap, which is what framesPerSecond holds when the option is
// absent.
int framesPerSecondOf(const std::string& text) {
    const auto value = wholeNumberIn(text.data(), text.data() + text.size(), 1, 1000);
    if (!value) {
        usageError("--fps takes a whole number of frames from 1 to 1000, not \"" + text + "\"");
    }
    return *value;
}

int portOf(const std::string& text) {
    const auto value = wholeNumberIn(text.data(), text.data() + text.size(), 1, 65535);
    if (!value) usageError("--port takes a UDP port from 1 to 65535, not \"" + text + "\"");
    return *value;
}

std::string multicastGroupOf(const std::string& text) {
    in_addr address{};
    // inet_pton stores the address in network byte order while IN_MULTICAST tests the top bits of
    // a host-order number, hence ntohl. Without it a little-endian machine would test the last
    // byte of the address instead of the first.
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
    // The bound is <= so that an empty last field is still visited: "0,0,1," comes round with
    // start at 6, its length, finds no number and is refused. A normal end leaves the loop because
    // start becomes the length plus 1: "0,0,0.5,1" has fields at 0, 2, 4 and 8, then start is 10
    // against a length of 9.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        float value = -1;
        const auto read = std::from_chars(text.data() + start, text.data() + comma, value);
        // Not a number, or one outside 0..1 (NaN among them), ends the list here.
        if (read.ec != std::errc() || read.ptr != text.data() + comma || !(value >= 0) ||
            !(value <= 1)) {
            // Emptied, not just left: "0,0,1,1,x" has four good fractions before the bad one and
            // would otherwise pass the count below.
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
    // The strict order keeps high - low above zero, by which regionPixel divides. For 0,0,0.5,1 a
    // tracker's x of 0.25 gives 0.25 / 0.5, the middle of the screen.
    if (!(region.x0 < region.x1 && region.y0 < region.y1)) {
        usageError("--region needs X0 < X1 and Y0 < Y1, not \"" + text + "\"");
    }
    return region;
}

wallGrid wallGridOf(const std::string& text) {
    const std::size_t cross = text.find('x');
    std::optional<int> columns;
    std::optional<int> rows;
    // Only the first x parts the grid, so "3x1x2" leaves "1x2" for the rows, which is not a whole
    // number and is refused.
    if (cross != std::string::npos) {
        columns = wholeNumberIn(text.data(), text.data() + cross, 1, largestWallSide);
        rows =
            wholeNumberIn(text.data() + cross + 1, text.data() + text.size(), 1, largestWallSide);
    }
    if (!columns || !rows) {
        usageError("--wall takes a grid COLSxROWS, each a whole number of screens from 1 to " +
                   std::to_string(largestWallSide) + ", not \"" + text + "\"");
    }
    return {*columns, *rows};
}

std::uint32_t seedOf(const std::string& text) {
    // Read in 64 bits and then held to 32, so the conversion on return loses nothing: 4294967296
    // is read in full and refused by the range.
    const auto value =
        wholeNumberIn<std::uint64_t>(text.data(), text.data() + text.size(), 0, 4294967295u);
    if (!value)
        usageError("--seed takes a whole number from 0 to 4294967295, not \"" + text + "\"");
    return std::uint32_t(*value);
}

// An empty path cannot be let through, since an empty string in startOptions means the option was
// not given, and the request would be dropped without a word.
std::string pathOf(const char* option, const std::string& text) {
    if (text.empty()) usageError(std::string(option) + " takes a path, not \"\"");
    return text;
}

// Device and inode together identify a file, so a link or another spelling of the path, such as
// ./a for a, still counts as the same one. When either path cannot be looked up, as with a
// recording not yet written, only the texts are compared.
bool sameFile(const std::string& one, const std::string& other) {
    struct stat first {};
    struct stat second {};
    if (stat(one.c_str(), &first) != 0 || stat(other.c_str(), &second) != 0) return one == other;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
}  // namespace

// The converters read their optionals right after calling this on an empty one, so it must never
// return.
[[noreturn]] void usageError(const std::string& reason) {
    // In one piece: the screens of a wall say it at once into mpirun's one error stream, where
    // pieces written apart interleave.
    const std::string said = "embertrail: " + reason + "\n" + usageLine + "\n" +
                             "Try 'embertrail --help' for more.\n";
    std::cerr << said << std::flush;
    std::exit(2);
}

// Runs before anything is opened: help, the version and a bad command line end the program
// here, with nothing on the screen.
startOptions optionsFrom(int argc, char** argv) {
    // The values are what getopt_long returns, so they must differ from each other and from ':'
    // and '?', which it returns for errors. help is 'h' so that -h and --help reach one case;
    // version is 256, above any character.
    enum {
        maxTrail = 1,
        window,
        monitor,
        port,
        multicast,
        region,
        trailPerCursor,
        fps,
        noStatus,
        wall,
        seed,
        record,
        replay,
        framesTo,
        noVsync,
        help = 'h',
        version = 256
    };
    // The row of zeros marks the end for getopt_long. An option added here needs its value in the
    // enum and a case in the switch below, or it falls to the default and is called unknown.
    const option known[] = {{"max-trail", required_argument, nullptr, maxTrail},
                            {"window", required_argument, nullptr, window},
                            {"monitor", required_argument, nullptr, monitor},
                            {"port", required_argument, nullptr, port},
                            {"multicast", required_argument, nullptr, multicast},
                            {"region", required_argument, nullptr, region},
                            {"trail-per-cursor", no_argument, nullptr, trailPerCursor},
                            {"fps", required_argument, nullptr, fps},
                            {"no-status", no_argument, nullptr, noStatus},
                            {"wall", required_argument, nullptr, wall},
                            {"seed", required_argument, nullptr, seed},
                            {"record", required_argument, nullptr, record},
                            {"replay", required_argument, nullptr, replay},
                            {"frames-to", required_argument, nullptr, framesTo},
                            {"no-vsync", no_argument, nullptr, noVsync},
                            {"help", no_argument, nullptr, help},
                            {"version", no_argument, nullptr, version},
                            {nullptr, 0, nullptr, 0}};
    startOptions chosenOptions;
    // The messages are our own, in one form.
    opterr = 0;
    int chosen;
    std::vector<int> given;
    // The leading colon makes a missing value come back as ':' instead of '?', so the two get
    // different messages.
    while ((chosen = getopt_long(argc, argv, ":h", known, nullptr)) != -1) {
        // A second value would silently win over the first, which a long command line in a
        // service file hides.
        const bool isOption = chosen != ':' && chosen != '?';
        if (isOption && std::find(given.begin(), given.end(), chosen) != given.end()) {
            // Finds the long name by the returned value. The walk needs no end test, as a value
            // that gets here was returned from this table.
            const option* named = known;
            while (named->val != chosen) ++named;
            usageError(std::string("--") + named->name + " is given more than once");
        }
        given.push_back(chosen);
        switch (chosen) {
            case maxTrail:
                chosenOptions.trailLimit = trailLimitOf(optarg);
                break;
            case window:
                chosenOptions.window = windowSizeOf(optarg);
                break;
            case monitor:
                chosenOptions.monitor = monitorOf(optarg);
                break;
            case port:
                chosenOptions.oscPort = portOf(optarg);
                break;
            case multicast:
                chosenOptions.multicastGroup = multicastGroupOf(optarg);
                break;
            case region:
                chosenOptions.region = regionOf(optarg);
                // The region's default is the whole surface, so the value alone cannot tell
                // --region 0,0,1,1 from no option; the check against --wall needs to know.
                chosenOptions.regionChosen = true;
                break;
            case wall:
                chosenOptions.wall = wallGridOf(optarg);
                break;
            case trailPerCursor:
                chosenOptions.trailPerCursor = true;
                break;
            case fps:
                chosenOptions.framesPerSecond = framesPerSecondOf(optarg);
                break;
            case noStatus:
                chosenOptions.showStatus = false;
                break;
            case seed:
                chosenOptions.seed = seedOf(optarg);
                break;
            case record:
                chosenOptions.recordTo = pathOf("--record", optarg);
                break;
            case replay:
                chosenOptions.replayFrom = pathOf("--replay", optarg);
                break;
            case framesTo:
                chosenOptions.framesTo = pathOf("--frames-to", optarg);
                break;
            case noVsync:
                chosenOptions.verticalSync = false;
                break;
            case help:
                // Acts at once, in the order given: "--help --fps 0" shows the help, while "--fps
                // 0 --help" is refused before the help is reached.
                std::cout << usageLine << "\n\n" << helpText;
                std::exit(0);
            case version:
                std::cout << versionText;
                std::exit(0);
            case ':':
                // Only long options take values here, and one lacks its value only as the last
                // argument, which optind has just passed.
                usageError(std::string(argv[optind - 1]) + " needs a value");
            default:
                usageError(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    // What remains from optind on are words that belong to no option, and the program takes none.
    if (optind < argc) usageError(std::string("unexpected argument \"") + argv[optind] + "\"");
    // A region is a part of the tracker's surface for a scene of the screen's own; a wall's
    // screens show one scene over the whole surface.
    if (chosenOptions.wall && chosenOptions.regionChosen) {
        usageError("--wall shows one scene over all its screens, and takes no --region");
    }
    if (!chosenOptions.replayFrom.empty()) {
        // prepareFrames replaces the chosen seed with the one in the recording's header, so a seed
        // given here would have no effect. The optional is tested, not its number, so --seed 0 is
        // caught too.
        if (chosenOptions.seed) usageError("--seed and --replay: the recording holds its seed");
        // prepareFrames opens the recording to play and then the one to write, so with one file
        // for both, the performance would be lost while it is being played.
        if (!chosenOptions.recordTo.empty() &&
            sameFile(chosenOptions.recordTo, chosenOptions.replayFrom)) {
            usageError("--record would overwrite the file --replay plays");
        }
    }
    return chosenOptions;
}
