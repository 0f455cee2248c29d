#pragma once

#include <cstddef>
#include <cstdint>

#include "null_window.h"
#include "ofFrameCycle.h"
#include "ofRecordingRenderer.h"
#include "testApp.h"

class IpEndpointName;

//! oscpack's UDP receive buffer: a longer datagram arrives cut to this.
constexpr std::size_t fuzzReceiveBufferSize = 4098;

//! Standard output on /dev/null for its lifetime, so that the echo still formats and writes its
//! lines (which is code under test) without filling a log. Standard error stays, for the
//! sanitizers' reports; what the program says there is bounded to a line a second for each
//! kind. Main thread.
class QuietStreams {
public:
    QuietStreams();
    ~QuietStreams();
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;

private:
    int savedOutput;
};

//! One testApp at 1024 × 768 run by the runner's frame cycle, drawing into the recording
//! backend, its receiver never set up (no socket, no thread) and fed by the caller instead;
//! standard output discarded while it lives. Main thread; one scene at a time, since
//! it holds the runner's state and the current renderer.
class FuzzScene {
public:
    //! The graphics defaults, the random generator seeded alike for every scene (so that an
    //! input replays as it ran), and this scene's app and backend made current.
    FuzzScene();
    //! Leaves the runner's state and the current renderer as they were before any scene.
    ~FuzzScene();
    FuzzScene(const FuzzScene&) = delete;
    FuzzScene& operator=(const FuzzScene&) = delete;

    //! Hands bytes, cut to the receive buffer as a datagram would be, to the receiver's packet
    //! path exactly as its receive thread does.
    void takeDatagram(const std::uint8_t* data, std::size_t size, const IpEndpointName& sender);
    //! An idle turn of the frame cycle: the drain and the motion step.
    void idle();
    //! A redraw through the recording backend.
    void display();
    //! A left-button press and release at the top-left corner, as the window system hands
    //! them on; dropped, as the runner drops them, until a frame has been drawn.
    void press();

    // First, so that it outlasts everything in the scene that might write.
    QuietStreams quiet;
    ofRecordingRenderer recorder;
    testApp app;

private:
    NullWindow window;
    ofFrameCycle cycle;
};
