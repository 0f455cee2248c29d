#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "commandLine.h"
#include "ofFrameInputSeam.h"
#include "ofFrameSaver.h"
#include "ofMain.h"
#include "ofRecording.h"
#include "ofScreenWall.h"
#include "ofWallFrameInput.h"
#include "testApp.h"

namespace {
// The frames' input, their seed, their pictures and what they are recorded to, as the
// options ask; the window's size a replay needs, or the one asked for. On a wall, every
// screen's size is the wall's divided by its grid, and screen 0 alone records and saves.
std::optional<windowSize> prepareFrames(const startOptions& chosen, ofScreenWall* wall) {
    std::optional<windowSize> window = chosen.window;
    const wallGrid grid = chosen.wall.value_or(wallGrid{});
    std::optional<std::uint32_t> seed = chosen.seed;
    std::unique_ptr<ofFrameInputSource> source;
    if (!chosen.replayFrom.empty()) {
        std::unique_ptr<ofRecordingReader> reader = ofRecordingReader::open(chosen.replayFrom);
        if (!reader) std::exit(1);
        const ofRecordingHeader& header = reader->header();
        if (window && (window->width * grid.columns != header.width ||
                       window->height * grid.rows != header.height)) {
            usageError("--window " + std::to_string(window->width) + "x" +
                       std::to_string(window->height) + ": " + chosen.replayFrom +
                       " was recorded in a window of " + std::to_string(header.width) + "x" +
                       std::to_string(header.height));
        }
        if (header.width % grid.columns != 0 || header.height % grid.rows != 0) {
            usageError(chosen.replayFrom + " was recorded in a window of " +
                       std::to_string(header.width) + "x" + std::to_string(header.height) +
                       ", which a wall of " + std::to_string(grid.columns) + "x" +
                       std::to_string(grid.rows) + " cannot share out in screens of one size");
        }
        const windowSize tile{header.width / grid.columns, header.height / grid.rows,
                              window ? window->place : std::nullopt};
        window = tile;
        seed = header.seed;
        source = std::move(reader);
    }
    const bool input = wall == nullptr || wall->isInput();
    std::unique_ptr<ofRecordingWriter> writer;
    if (!chosen.recordTo.empty() && input) {
        writer = ofRecordingWriter::open(chosen.recordTo);
        if (!writer) std::exit(1);
    }
    if (wall != nullptr) {
        // One seed for the whole wall, screen 0's, the clock's when none is chosen.
        ofSetRandomSeed(wall->shareSeed(seed ? *seed : ofSeedRandom()));
        if (!source) source = std::make_unique<ofLiveFrameInput>();
        source = std::make_unique<ofWallFrameInput>(*wall, std::move(source));
    } else if (seed) {
        ofSetRandomSeed(*seed);
    }
    if (writer && !source) source = std::make_unique<ofLiveFrameInput>();
    if (source) ofSetFrameInputSource(std::move(source));
    if (writer) ofAddFrameInputSink(std::move(writer));
    if (!chosen.framesTo.empty()) {
        // Every screen of a wall hands its tile to screen 0, which saves the wall's picture.
        if (wall != nullptr) ofGetRunnerState().wallGathersPictures = true;
        if (input) {
            // A replay has all the time it needs: every frame is saved.
            std::unique_ptr<ofFrameSaver> saver =
                ofFrameSaver::open(chosen.framesTo, !chosen.replayFrom.empty());
            if (!saver) std::exit(1);
            ofSetFrameSaver(std::move(saver));
        }
    }
    return window;
}
}  // namespace

int main(int argc, char** argv) {
    ofSanitizeStandardDescriptors();
    const char* const programName = "embertrail";
    ofSetProgramName(programName);
    const startOptions chosen = optionsFrom(argc, argv);
    ofScreenWall* wall =
        chosen.wall ? &ofJoinWall(chosen.wall->columns, chosen.wall->rows) : nullptr;
    const std::optional<windowSize> size = prepareFrames(chosen, wall);
    ofAppGlutWindow window(programName);
    window.setVerticalSync(chosen.verticalSync);
    if (size && size->place) window.placeAt(size->place->x, size->place->y);
    if (chosen.monitor) window.putOnMonitor(*chosen.monitor);
    if (size) {
        ofSetupOpenGL(&window, size->width, size->height, OF_WINDOW);
    } else {
        ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    }
    if (wall != nullptr) {
        wall->agreeOnSize(window.settledWidth(), window.settledHeight());
        ofSetScreenWall(wall, window.settledWidth(), window.settledHeight());
    }
    testApp* app = new testApp();
    app->trailLimit = chosen.trailLimit;
    app->oscPort = chosen.oscPort;
    app->multicastGroup = chosen.multicastGroup;
    app->region = chosen.region;
    app->trailPerCursor = chosen.trailPerCursor;
    app->showStatus = chosen.showStatus;
    if (chosen.framesPerSecond > 0) ofSetFrameRate(chosen.framesPerSecond);
    ofRunApp(app);
}
