#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ofFrameInput.h"
#include "ofxOscReceiver.h"

//! Where the frame cycle gets each frame's input from and sends it to, once a source is set:
//! pointer events are held to the start of the next frame instead of being dispatched as they
//! arrive, and the receiver's getters answer from the frame's messages. Without a source
//! nothing of this is in the way. One per process, in the runner's state; main thread only.
class ofFrameInputSeam : public ofxOscFrameFeed {
public:
    ofFrameInputSeam() = default;
    ~ofFrameInputSeam() override;
    ofFrameInputSeam(const ofFrameInputSeam&) = delete;
    ofFrameInputSeam& operator=(const ofFrameInputSeam&) = delete;

    //! Every frame's input comes from source from now on, and receivers set up later report
    //! here; nullptr, as without a source, also lets the sinks go. Before the runner starts.
    //! Main thread.
    void setSource(std::unique_ptr<ofFrameInputSource> source);
    //! Every frame's input also goes to sink. Before the runner starts. Main thread.
    void addSink(std::unique_ptr<ofFrameInputSink> sink);
    //! Whether a source is set. Main thread.
    bool active() const { return source != nullptr; }

    //! Holds a pointer event for the next frame; dropped when the source takes no pointer. Main
    //! thread.
    void holdPointerEvent(const ofPointerEvent& event);
    //! The sinks' start: the seed in use and the window's size. Main thread.
    void begin(std::uint32_t seed, int width, int height);
    //! Frame frame's input into *input: the held pointer events and the messages the receiver
    //! has taken so far when live, as the source then makes them; handed to the sinks when
    //! there is any. Main thread.
    ofFrameInputSource::Step takeFrame(std::int32_t frame, ofFrameInput* input);
    //! Queues the frame's messages for the receiver's getters, moving them out of *input.
    //! Main thread.
    void queueMessages(ofFrameInput* input);
    //! The sinks' end, once; framesDrawn frames were drawn. Main thread.
    void end(std::int32_t framesDrawn);

    bool listens() const override;
    void receiverChanged(ofxOscReceiver* receiver) override;

private:
    std::unique_ptr<ofFrameInputSource> source;
    std::vector<std::unique_ptr<ofFrameInputSink>> sinks;
    std::vector<ofPointerEvent> heldPointer;
    ofxOscReceiver* receiver = nullptr;
    bool ended = false;
};

//! This process's pointer and network, as they come: what --record records.
class ofLiveFrameInput : public ofFrameInputSource {
public:
    bool live() const override { return true; }
    Step takeFrame(ofFrameInput*) override { return Step::run; }
};
