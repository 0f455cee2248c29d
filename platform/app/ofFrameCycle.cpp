#include "ofFrameCycle.h"

#include <exception>

#include "ofAppRunner.h"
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
    state.app->update();
}

void ofFrameCycle::idle() {
    ofEndIfSignalled();
    if (state.frameRate > 0 && !frameDue()) return;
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
    renderer.beginFrame(ofMakeScreenSetup(state.width, state.height), state.background);
    state.app->draw();
    renderer.endFrame();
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
    if (key == OF_KEY_ESC) window.exitProcess(0);
}

void ofFrameCycle::keyReleased(int key) { state.app->keyReleased(key); }

void ofFrameCycle::specialKeyPressed(int key) { keyPressed(key + OF_KEY_MODIFIER); }

void ofFrameCycle::specialKeyReleased(int key) { keyReleased(key + OF_KEY_MODIFIER); }

void ofFrameCycle::reshape(int w, int h) {
    state.width = w;
    state.height = h;
    state.app->windowResized(w, h);
}
