/*
 * Keeps the single runner state and drives startup and exit through it. ofSetupOpenGL must come
 * before ofRunApp, which uses the stored window without a check. The exit handler registered there
 * calls the app's exit and deletes it, so the app must come from new.
 */
#include "ofAppRunner.h"

#include <cstdlib>

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"
#include "ofUtils.h"

ofRunnerState& ofGetRunnerState() {
    static ofRunnerState state;
    return state;
}

void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode) {
    ofGetRunnerState().window = window;
    window->setupOpenGL(w, h, screenMode);
}

void ofRunApp(ofBaseApp* app) {
    ofRunnerState& state = ofGetRunnerState();
    state.app = app;
    app->mouseX = 0;
    app->mouseY = 0;
    std::atexit(ofExitCallback);
    state.window->initializeWindow();
    ofSeedRandom();
    ofResetElapsedTimeCounter();
    state.window->runAppViaInfiniteLoop(app);
}

void ofExitCallback() {
    ofRunnerState& state = ofGetRunnerState();
    // This platform starts no sound, movie or image facilities, so there is nothing else to close.
    if (state.app == nullptr) return;
    ofBaseApp* app = state.app;
    // Cleared before exit() runs, so a repeated call returns early instead of deleting twice.
    state.app = nullptr;
    app->exit();
    delete app;
}

int ofGetWidth() { return ofGetRunnerState().width; }

int ofGetHeight() { return ofGetRunnerState().height; }

int ofGetFrameNum() { return ofGetRunnerState().frameCount; }

void ofBackground(int r, int g, int b) {
    ofGetRunnerState().background = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
