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
//! When SIGTERM, SIGINT or SIGHUP has come since ofRunApp: the exit path as at exit, then the
//! end the signal's default action gives. Main thread, between frames.
void ofEndIfSignalled();

//! The window's current size in pixels.
int ofGetWidth();
int ofGetHeight();
//! Completed frames so far.
int ofGetFrameNum();
//! At most fps frames a second from now on, the frame cycle sleeping between them; 0 lifts
//! the cap.
void ofSetFrameRate(int fps);
//! The colour every frame is cleared to, components 0-255.
void ofBackground(int r, int g, int b);
