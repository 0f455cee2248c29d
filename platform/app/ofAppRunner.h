#pragma once

#include "ofRenderer.h"

class ofAppBaseWindow;
class ofBaseApp;

//! Window modes of ofSetupOpenGL.
enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

//! The runner's state; one per process, read and written on the main thread only.
struct ofRunnerState {
    ofBaseApp* app = nullptr;
    ofAppBaseWindow* window = nullptr;
    int screenMode = OF_WINDOW;
    bool screenChangePending = false;
    int width = 0;
    int height = 0;
    ofFloatColor background{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
    //! Completed redraws; pointer events are dropped while it is 0.
    int frameCount = 0;
    //! The button of the latest press or release.
    int buttonInUse = 0;
};

//! The process's runner state.
ofRunnerState& ofGetRunnerState();

//! Makes window current and creates it at w × h in screenMode.
void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode);
//! Takes ownership of app and runs it; never returns.
void ofRunApp(ofBaseApp* app);
//! Run by the C library at exit: the app's exit() and its deletion.
void ofExitCallback();

//! The window's current size in pixels.
int ofGetWidth();
int ofGetHeight();
//! Completed frames so far.
int ofGetFrameNum();
//! The colour every frame is cleared to, components 0-255.
void ofBackground(int r, int g, int b);
