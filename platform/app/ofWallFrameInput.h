#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ofFrameInput.h"
#include "ofScreenWall.h"

//! Each frame's input on a screen of a wall: the same on every screen, screen 0's. Every
//! screen's pointer events go to screen 0, moved into the wall's coordinates, in screen order
//! and with whether Escape was pressed there; screen 0 adds its network's messages (or takes
//! the frame from its recording) and hands the frame to every screen. Escape on any screen, or
//! the end of screen 0's recording, ends every screen at the same frame. Main thread.
class ofWallFrameInput : public ofFrameInputSource {
public:
    //! input: where screen 0 takes its frames from (its pointer and network, or a recording);
    //! a screen of a recording's wall takes no pointer.
    ofWallFrameInput(ofScreenWall& wall, std::unique_ptr<ofFrameInputSource> input);

    //! The network feeds screen 0 alone.
    bool live() const override { return wall.isInput() && input->live(); }
    bool takesPointer() const override { return input->live(); }
    Step takeFrame(ofFrameInput* frame) override;

private:
    ofScreenWall& wall;
    std::unique_ptr<ofFrameInputSource> input;
    // Kept from frame to frame.
    std::vector<std::int32_t> mine;
    std::vector<std::int32_t> gathered;
    std::vector<char> bytes;
};
