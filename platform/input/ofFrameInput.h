#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ofxOscMessage.h"

//! What a pointer event did; moves without a button change nothing and are not kept.
enum class ofPointerAction { press, release, drag };

//! One pointer event as the frame cycle dispatched it: window pixels and GLUT's button number.
struct ofPointerEvent {
    ofPointerAction action = ofPointerAction::drag;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t button = 0;
};

//! Everything from outside that changes the scene in one frame, in the order it is applied:
//! the pointer events dispatched since the last frame, then the OSC messages the drain takes.
//! Frame n is the update that follows n completed redraws (0: the one before the first). A
//! plain value, copied or moved across threads and processes as it is, or as its bytes.
struct ofFrameInput {
    std::int32_t frame = 0;
    std::vector<ofPointerEvent> pointer;
    std::vector<ofxOscMessage> messages;

    //! True when the frame had neither pointer events nor messages.
    bool empty() const { return pointer.empty() && messages.empty(); }
};

//! Why bytes are not a frame's input, and where in them.
struct ofFrameInputError {
    std::size_t offset = 0;
    std::string reason;
};

//! The frame's input as one OSC bundle: "/embertrail/frame" with the frame number and the
//! count of pointer events, a "/embertrail/pointer" message ("press", "release" or "drag",
//! x, y, button) for each of them, then the messages as they were taken, every argument with
//! its own type tag and bits. Appended to *bytes. Any thread.
void ofAppendFrameInputBytes(const ofFrameInput& input, std::vector<char>* bytes);
//! The frame's input from the bundle's bytes, as ofAppendFrameInputBytes writes it; the error,
//! its offset counted from data, when they are not one. Reads nothing outside
//! [data, data + size) and never throws. Any thread.
std::optional<ofFrameInputError> ofReadFrameInputBytes(const char* data, std::size_t size,
                                                       ofFrameInput* input);

//! Where each frame's input comes from: the live pointer and network, a recording, a peer.
//! Called on the main thread, once per frame, before the frame's update.
class ofFrameInputSource {
public:
    virtual ~ofFrameInputSource() = default;

    //! What a frame does with its input.
    enum class Step { run, end, fail };

    //! Whether this process's pointer and the receiver's socket feed the frames: when not,
    //! pointer events are dropped and the receiver opens no socket. Main thread.
    virtual bool live() const = 0;
    //! Whether this process's pointer feeds the frames, even where its network does not (a
    //! screen of a wall but the first). Main thread.
    virtual bool takesPointer() const { return live(); }
    //! Fills *input, whose frame number is set and which holds what this process took live
    //! (nothing when not live), with the frame's input. end: the performance is over, the
    //! program ends with status 0 before this frame; fail: the source has said why on the
    //! error stream, the program ends with status 1. Main thread.
    virtual Step takeFrame(ofFrameInput* input) = 0;
};

//! Where each frame's input goes once it is known: a recording, peers. Main thread.
class ofFrameInputSink {
public:
    virtual ~ofFrameInputSink() = default;

    //! Before frame 0: the generator's seed and the window's size. Main thread.
    virtual void begin(std::uint32_t seed, int width, int height) = 0;
    //! A frame's input, only for frames that had some, in frame order. Main thread.
    virtual void put(const ofFrameInput& input) = 0;
    //! At exit, with how many frames were drawn. Main thread.
    virtual void end(std::int32_t framesDrawn) = 0;
};
