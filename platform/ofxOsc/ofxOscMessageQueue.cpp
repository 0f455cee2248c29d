#include "ofxOscMessageQueue.h"

#include <iostream>
#include <string>
#include <utility>

ofxOscMessageQueue::ofxOscMessageQueue()
    : fullByCount("queue full at " + std::to_string(ofxOscMaxQueuedMessages) + " messages",
                  "message"),
      fullByBytes("queue full at " + std::to_string(ofxOscMaxQueuedBytes >> 20) + " MiB",
                  "message") {}

bool ofxOscMessageQueue::append(ofxOscMessage&& message) {
    const std::size_t bytes = message.heldBytes();
    bool appended = false;
    std::string said;
    {
        const std::lock_guard<std::mutex> held(mutex);
        if (messages.size() >= ofxOscMaxQueuedMessages) {
            fullByCount.add();
        } else if (queuedBytes + bytes > ofxOscMaxQueuedBytes) {
            fullByBytes.add();
        } else {
            messages.push_back({std::move(message), bytes});
            queuedBytes += bytes;
            appended = true;
        }
        // Drops that came after the last line are said by the first append a second later,
        // dropped or not, so that a burst's tail is not kept back until the next burst.
        said = takeDropLines();
    }
    // Written outside the lock, so that the consumer never waits on the error stream.
    if (!said.empty()) std::cerr << said << std::flush;
    return appended;
}

bool ofxOscMessageQueue::hasMessages() {
    const std::lock_guard<std::mutex> held(mutex);
    return !messages.empty();
}

std::size_t ofxOscMessageQueue::size() {
    const std::lock_guard<std::mutex> held(mutex);
    return messages.size();
}

std::size_t ofxOscMessageQueue::heldBytes() {
    const std::lock_guard<std::mutex> held(mutex);
    return queuedBytes;
}

std::size_t ofxOscMessageQueue::droppedCount() {
    const std::lock_guard<std::mutex> held(mutex);
    return fullByCount.total() + fullByBytes.total();
}

bool ofxOscMessageQueue::takeOldest(ofxOscMessage* target) {
    const std::lock_guard<std::mutex> held(mutex);
    if (messages.empty()) return false;
    ofxOscMessage& oldest = messages.front().message;
    queuedBytes -= messages.front().bytes;
    // A target without arguments keeps nothing of its own, so the message moves instead.
    if (target->getNumArgs() == 0) {
        *target = std::move(oldest);
    } else {
        target->copy(oldest);
    }
    messages.pop_front();
    return true;
}

void ofxOscMessageQueue::reportDrops() {
    std::string said;
    {
        const std::lock_guard<std::mutex> held(mutex);
        said = takeDropLines();
    }
    if (!said.empty()) std::cerr << said << std::flush;
}

void ofxOscMessageQueue::clear() {
    std::deque<Queued> dropped;
    {
        const std::lock_guard<std::mutex> held(mutex);
        dropped.swap(messages);
        queuedBytes = 0;
    }
}

std::string ofxOscMessageQueue::takeDropLines() {
    return fullByCount.takeLine() + fullByBytes.takeLine();
}
