#pragma once

#include <cstdint>
#include <optional>

#include "ofAppBaseWindow.h"
#include "ofRenderer.h"
#include "ofScreenWall.h"

class ofBaseApp;
class ofFrameInputSeam;
class ofFrameSaver;

//! The runner's state; one per process, read and written on the main thread only. What the
//! window reports reaches it through the frame cycle, never from the window itself.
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
    //! At most this many frames a second; 0 for as many as the machine draws.
    int frameRate = 0;
    //! The wall this screen is a tile of; null for a screen of its own. The width and the
    //! height above are then the wall's, tile.columns × tile.rows windows of one size.
    ofScreenWall* wall = nullptr;
    ofWallTile tile;
    //! Escape was pressed on this screen of a wall, which then ends with the others.
    bool wallEndAsked = false;
    //! Every frame, each screen of the wall hands its tile's picture to screen 0, whose frame
    //! saver saves the wall's.
    bool wallGathersPictures = false;
    //! The seed asked for; none: the clock and the process id.
    std::optional<std::uint32_t> chosenSeed;
    //! The seed the generator was given at start.
    std::uint32_t seed = 0;
    //! Where each frame's input comes from when not straight from the window and the
    //! receiver; null for that.
    ofFrameInputSeam* input = nullptr;
    //! The frame count at the latest update, so that under input each frame is updated once.
    int updatedFrame = -1;
    //! Where every frame shown is saved as a picture; null for nowhere.
    ofFrameSaver* frameSaver = nullptr;
};
