/*
 * Gathers each frame's pointer events and OSC messages, lets the source keep or replace them, and
 * passes the result to the sinks. A frame goes through takeFrame, which needs a source, and then
 * queueMessages, which empties the messages the sinks have already seen. begin and end bracket the
 * sinks' frames.
 */
#include "ofFrameInputSeam.h"

#include <utility>

ofFrameInputSeam::~ofFrameInputSeam() {
    // setSource registered this object as the feed, and that registration must not outlive it.
    if (source != nullptr) ofxOscSetFrameFeed(nullptr);
}

void ofFrameInputSeam::setSource(std::unique_ptr<ofFrameInputSource> newSource) {
    source = std::move(newSource);
    if (source == nullptr) {
        sinks.clear();
        heldPointer.clear();
    }
    ofxOscSetFrameFeed(source != nullptr ? this : nullptr);
}

void ofFrameInputSeam::addSink(std::unique_ptr<ofFrameInputSink> sink) {
    sinks.push_back(std::move(sink));
}

void ofFrameInputSeam::holdPointerEvent(const ofPointerEvent& event) {
    if (source != nullptr && source->takesPointer()) heldPointer.push_back(event);
}

void ofFrameInputSeam::begin(std::uint32_t seed, int width, int height) {
    for (const auto& sink : sinks) sink->begin(seed, width, height);
}

ofFrameInputSource::Step ofFrameInputSeam::takeFrame(std::int32_t frame, ofFrameInput* input) {
    input->frame = frame;
    input->pointer.clear();
    input->messages.clear();
    // The swap leaves heldPointer empty, so an event reaches one frame and later ones wait for the
    // next.
    if (source->takesPointer()) input->pointer.swap(heldPointer);
    if (source->live() && receiver != nullptr) receiver->takeReceivedMessages(&input->messages);
    const ofFrameInputSource::Step step = source->takeFrame(input);
    // Frames without input reach no sink, so recorded frame numbers can have gaps.
    if (step == ofFrameInputSource::Step::run && !input->empty()) {
        for (const auto& sink : sinks) sink->put(*input);
    }
    return step;
}

void ofFrameInputSeam::queueMessages(ofFrameInput* input) {
    if (receiver != nullptr) {
        for (ofxOscMessage& message : input->messages) receiver->queueFrameMessage(std::move(message));
    }
    input->messages.clear();
}

void ofFrameInputSeam::end(std::int32_t framesDrawn) {
    if (ended) return;
    ended = true;
    for (const auto& sink : sinks) sink->end(framesDrawn);
}

bool ofFrameInputSeam::listens() const { return source != nullptr && source->live(); }

void ofFrameInputSeam::receiverChanged(ofxOscReceiver* changed) { receiver = changed; }
