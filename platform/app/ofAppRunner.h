#pragma once

#include "ofAppBaseWindow.h"
#include "ofRunnerState.h"

class ofBaseApp;

//! The process's runner state.
ofRunnerState& ofGetRunnerState();

//! Makes window current and creates it, asking for w × h in screenMode (OF_WINDOW or
//! OF_FULLSCREEN); the window reports the size it was granted through the frame cycle.
void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode);
//! Takes ownership of app and runs it; never returns.
void ofRunApp(ofBaseApp* app);
//! Run by the C library at exit: the app's exit() and its deletion.
void ofExitCallback();

//! This screen is a tile of wall from now on: ofGetWidth() and ofGetHeight() give the wall's
//! size, the pixel coordinates cover the wall, and each frame shows this screen's tile of it.
//! Before ofSetupOpenGL; main thread.
void ofSetScreenWall(ofScreenWall* wall);

//! The window's current size in pixels.
int ofGetWidth();
int ofGetHeight();
//! Completed frames so far.
int ofGetFrameNum();
//! The colour every frame is cleared to, components 0-255.
void ofBackground(int r, int g, int b);
