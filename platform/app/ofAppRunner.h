#pragma once

#include <cstdint>
#include <memory>

#include "ofAppBaseWindow.h"
#include "ofFrameInput.h"
#include "ofRunnerState.h"

class ofBaseApp;
class ofFrameSaver;

//! The process's runner state.
ofRunnerState& ofGetRunnerState();

//! Makes window current and creates it, asking for w × h in screenMode (OF_WINDOW or
//! OF_FULLSCREEN); the window reports the size it was granted through the frame cycle.
void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode);
//! Takes ownership of app and runs it; never returns.
void ofRunApp(ofBaseApp* app);
//! Run by the C library at exit: the app's exit() and its deletion, then the end of the frame
//! input's sinks and of the frame saver.
void ofExitCallback();
//! When SIGTERM, SIGINT or SIGHUP has come since ofRunApp: the exit path as at exit, then the
//! end the signal's default action gives. Main thread, between frames.
void ofEndIfSignalled();

//! This screen is a tile of wall from now on, its window tileWidth × tileHeight as every
//! screen's: ofGetWidth() and ofGetHeight() give the wall's size, which resizes leave as it is,
//! the pixel coordinates cover the wall, and each frame shows this screen's tile of it. After
//! ofSetupOpenGL, before ofRunApp; main thread.
void ofSetScreenWall(ofScreenWall* wall, int tileWidth, int tileHeight);
//! The runner seeds the generator with seed instead of the clock and the process id. Before
//! ofRunApp; main thread.
void ofSetRandomSeed(std::uint32_t seed);
//! Every frame's input comes from source: pointer events are applied at the start of the frame
//! after they came, and the receiver's messages are those the source gives; nullptr for input
//! straight from the window and the receiver again, without sinks. Before ofRunApp; main
//! thread.
void ofSetFrameInputSource(std::unique_ptr<ofFrameInputSource> source);
//! Every frame's input also goes to sink. Before ofRunApp, with a source set; main thread.
void ofAddFrameInputSink(std::unique_ptr<ofFrameInputSink> sink);
//! Every frame shown is also handed to saver, which the runner keeps. Before ofRunApp; main
//! thread.
void ofSetFrameSaver(std::unique_ptr<ofFrameSaver> saver);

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
