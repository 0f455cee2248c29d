#pragma once

// What the command line can ask of the program, read before anything opens.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "screenRegion.h"
#include "testApp.h"

struct windowPlace {
    int x = 0;
    int y = 0;
};

struct windowSize {
    int width = 0;
    int height = 0;
    //! None: where the window system puts it.
    std::optional<windowPlace> place;
};

struct wallGrid {
    int columns = 1;
    int rows = 1;
};

// What the command line asks for; with no options, what the program always did.
struct startOptions {
    std::size_t trailLimit = 0;
    int oscPort = OSC_PORT;
    std::string multicastGroup;
    screenRegion region;
    //! None: full screen.
    std::optional<windowSize> window;
    bool trailPerCursor = false;
    //! 0: no cap.
    int framesPerSecond = 0;
    bool showStatus = true;
    //! None: the first, or wherever the window system puts a window.
    std::optional<int> monitor;
    //! None: a screen of its own.
    std::optional<wallGrid> wall;
    bool regionChosen = false;
    //! None: the clock and the process id.
    std::optional<std::uint32_t> seed;
    //! Empty for none.
    std::string recordTo;
    std::string replayFrom;
    std::string framesTo;
    bool verticalSync = true;
};

//! Says reason with the usage on standard error and ends the program with status 2.
[[noreturn]] void usageError(const std::string& reason);
//! The options of the command line; help, the version and a bad command line end the program
//! here, before anything is opened.
startOptions optionsFrom(int argc, char** argv);
