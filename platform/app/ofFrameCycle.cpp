#include "ofFrameCycle.h"

#include <exception>

#include "ofBaseApp.h"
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
    state.width = w * state.tile.columns;
    state.height = h * state.tile.rows;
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
    state.app->update();
}

void ofFrameCycle::idle() {
    // No frame-rate limit: never sleep here.
    state.app->update();
    window.postRedisplay();
}

void ofFrameCycle::display() {
    if (state.screenChangePending && state.screenMode == OF_FULLSCREEN) {
        // Hiding the menu bar and Dock has no counterpart here; the full-screen window serves.
        window.requestFullScreen();
        state.screenChangePending = false;
    }

    ofRenderer& renderer = ofGetCurrentRenderer();
    renderer.beginFrame(screenSetup(), state.background);
    state.app->draw();
    renderer.endFrame();
    // No screen of a wall shows a frame before every screen has drawn it.
    if (state.wall != nullptr) state.wall->drawn();
    window.swapBuffers();
    ++state.frameCount;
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
    ofBaseApp& app = *state.app;
    app.mouseX = x;
    app.mouseY = y;
    state.buttonInUse = button;
    if (pressed) {
        app.mousePressed(x, y, button);
    } else {
        app.mouseReleased(x, y, button);
        app.mouseReleased();
    }
}

void ofFrameCycle::mouseMotion(int x, int y, bool buttonHeld) {
    if (!pointerAccepted()) return;
    ofBaseApp& app = *state.app;
    app.mouseX = x;
    app.mouseY = y;
    if (buttonHeld) {
        app.mouseDragged(x, y, state.buttonInUse);
    } else {
        app.mouseMoved(x, y);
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
    state.width = w * state.tile.columns;
    state.height = h * state.tile.rows;
    state.app->windowResized(state.width, state.height);
}
