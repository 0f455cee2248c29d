#include "ofFrameCycle.h"

#include <algorithm>
#include <exception>

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofFrameInputSeam.h"
#include "ofFrameSaver.h"
#include "ofRenderer.h"
#include "ofRunnerState.h"
#include "ofScreenSetup.h"
#include "ofStandardOutput.h"
#include "ofUtils.h"

namespace {
// freeglut reports each tick of a scroll wheel as a press and a release of button 3 or 4 (5 or 6
// sideways). Scrolling over the window is not a click: it must neither clear the scene nor
// become the button that later drags report.
bool isWheelTick(int button) { return button >= 3 && button <= 6; }
}  // namespace

ofFrameCycle::ofFrameCycle(ofRunnerState& state, ofAppBaseWindow& window)
    : state(state), window(window) {}

void ofFrameCycle::windowCreated(int w, int h, int screenMode) {
    state.screenMode = screenMode;
    state.screenChangePending = true;
    state.width = w;
    state.height = h;
}

void ofFrameCycle::start() {
    // A failed start (the OSC port already taken, say) is the one exception the platform
    // raises. Said as one line, it ends the program before any frame, with a failure status.
    try {
        state.app->setup();
    } catch (const std::exception& failure) {
        ofWriteLine(ofStandardStream::error, ofTrimTrailingNewlines(failure.what()));
        window.exitProcess(1);
        return;
    }
    if (state.input != nullptr) state.input->begin(state.seed, state.width, state.height);
    update();
}

void ofFrameCycle::update() {
    if (state.input != nullptr) {
        // One update between two redraws, whatever the window system calls when, so that a
        // replay draws its frames from the same states.
        if (state.updatedFrame == state.frameCount) return;
        state.updatedFrame = state.frameCount;
        if (!applyFrameInput()) return;
    }
    // Every message the drain takes is echoed: under a flood, thousands of lines an update,
    // each a system call of its own if written as it comes.
    ofGatherOutputLines(true);
    state.app->update();
    ofGatherOutputLines(false);
}

bool ofFrameCycle::applyFrameInput() {
    switch (state.input->takeFrame(state.frameCount, &frameInput)) {
        case ofFrameInputSource::Step::run:
            break;
        case ofFrameInputSource::Step::end:
            window.exitProcess(0);
            return false;
        case ofFrameInputSource::Step::fail:
            window.exitProcess(1);
            return false;
    }
    for (const ofPointerEvent& event : frameInput.pointer) dispatchPointer(event);
    state.input->queueMessages(&frameInput);
    return true;
}

void ofFrameCycle::idle() {
    ofEndIfSignalled();
    if (state.frameRate > 0 && !frameDue()) return;
    update();
    window.postRedisplay();
}

void ofFrameCycle::display() {
    // A redraw the window system asked for before the idle turn still shows an updated frame.
    if (state.input != nullptr) update();
    if (state.screenChangePending && state.screenMode == OF_FULLSCREEN) {
        // Hiding the menu bar and Dock has no counterpart here; the full-screen window serves.
        window.requestFullScreen();
        state.screenChangePending = false;
    }

    ofRenderer& renderer = ofGetCurrentRenderer();
    renderer.beginFrame(screenSetup(), state.background);
    state.app->draw();
    renderer.endFrame();
    // Before the swap, after which the back buffer holds nothing defined.
    if (state.wallGathersPictures) {
        saveWallPicture();
    } else if (state.frameSaver != nullptr) {
        state.frameSaver->save(state.frameCount + 1, std::max(state.width, 1),
                               std::max(state.height, 1), window);
    }
    // No screen of a wall shows a frame before every screen has drawn it.
    if (state.wall != nullptr) state.wall->drawn();
    window.swapBuffers();
    ++state.frameCount;
}

bool ofFrameCycle::frameDue() {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now < nextFrame) {
        // Rounded up, so that no frame comes early and the rate stays at most the cap.
        window.pauseIdle(ceil<milliseconds>(nextFrame - now));
        return false;
    }
    // Frames are due at whole periods, so that the rate is the cap, not the cap less the time
    // the idle turns take; a machine too slow for the cap starts afresh rather than catching up
    // in a burst.
    const auto period = duration_cast<steady_clock::duration>(seconds(1)) / state.frameRate;
    nextFrame = now - nextFrame > period ? now + period : nextFrame + period;
    return true;
}

void ofFrameCycle::saveWallPicture() {
    const int tileWidth = std::max(state.width / state.tile.columns, 1);
    const int tileHeight = std::max(state.height / state.tile.rows, 1);
    tilePicture.resize(std::size_t(tileWidth) * std::size_t(tileHeight) * 3);
    if (!window.readPixels(tileWidth, tileHeight, tilePicture.data())) {
        // Every screen hands over a tile, read or not, so that the gather stays whole.
        std::fill(tilePicture.begin(), tilePicture.end(), 0);
    }
    state.wall->gatherPictures(tilePicture, tileWidth, tileHeight, &wallPicture);
    if (state.frameSaver != nullptr) {
        state.frameSaver->save(state.frameCount + 1, tileWidth * state.tile.columns,
                               tileHeight * state.tile.rows, wallPicture);
    }
}

ofScreenSetup ofFrameCycle::screenSetup() const {
    if (state.wall == nullptr) return ofMakeScreenSetup(state.width, state.height);
    const int tileWidth = state.width / state.tile.columns;
    const int tileHeight = state.height / state.tile.rows;
    return ofMakeTileSetup(state.width, state.height, state.tile.column * tileWidth,
                           state.tile.row * tileHeight, tileHeight);
}

bool ofFrameCycle::pointerAccepted() const { return state.frameCount > 0; }

void ofFrameCycle::mouseButton(int button, bool pressed, int x, int y) {
    if (!pointerAccepted() || isWheelTick(button)) return;
    const ofPointerEvent event{pressed ? ofPointerAction::press : ofPointerAction::release, x, y,
                               button};
    // Under a frame input the event is part of the next frame's, applied at its start.
    if (state.input != nullptr) {
        // Drags held with it report the button as they would have live.
        state.buttonInUse = button;
        state.input->holdPointerEvent(event);
        return;
    }
    dispatchPointer(event);
}

void ofFrameCycle::mouseMotion(int x, int y, bool buttonHeld) {
    if (!pointerAccepted()) return;
    if (!buttonHeld) {
        // A move changes nothing a frame shows: not part of a frame's input, and not taken
        // from a pointer that is not the performance's.
        if (state.input != nullptr && !state.input->listens()) return;
        ofBaseApp& app = *state.app;
        app.mouseX = x;
        app.mouseY = y;
        app.mouseMoved(x, y);
        return;
    }
    const ofPointerEvent event{ofPointerAction::drag, x, y, state.buttonInUse};
    if (state.input != nullptr) {
        state.input->holdPointerEvent(event);
        return;
    }
    dispatchPointer(event);
}

void ofFrameCycle::dispatchPointer(const ofPointerEvent& event) {
    ofBaseApp& app = *state.app;
    app.mouseX = event.x;
    app.mouseY = event.y;
    switch (event.action) {
        case ofPointerAction::press:
            state.buttonInUse = event.button;
            app.mousePressed(event.x, event.y, event.button);
            break;
        case ofPointerAction::release:
            state.buttonInUse = event.button;
            app.mouseReleased(event.x, event.y, event.button);
            app.mouseReleased();
            break;
        case ofPointerAction::drag:
            app.mouseDragged(event.x, event.y, event.button);
            break;
    }
}

void ofFrameCycle::keyPressed(int key) {
    state.app->keyPressed(key);
    if (key != OF_KEY_ESC) return;
    // A wall's screens end together, at the start of the next frame.
    if (state.wall != nullptr) {
        state.wallEndAsked = true;
        return;
    }
    window.exitProcess(0);
}

void ofFrameCycle::keyReleased(int key) { state.app->keyReleased(key); }

void ofFrameCycle::specialKeyPressed(int key) { keyPressed(key + OF_KEY_MODIFIER); }

void ofFrameCycle::specialKeyReleased(int key) { keyReleased(key + OF_KEY_MODIFIER); }

void ofFrameCycle::reshape(int w, int h) {
    // A wall keeps the size its screens agreed on: each screen's full-screen switch comes in a
    // frame of its own, and a scene scaled by one screen's size and not by another's would
    // part for good.
    if (state.wall == nullptr) {
        state.width = w;
        state.height = h;
    }
    state.app->windowResized(state.width, state.height);
}
