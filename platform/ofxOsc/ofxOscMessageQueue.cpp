#include "ofxOscMessageQueue.h"

#include <utility>

bool ofxOscMessageQueue::append(ofxOscMessage&& message) {
    const std::size_t bytes = message.heldBytes();
    ofxOscDrops::Reason full;
    {
        const std::lock_guard<std::mutex> held(mutex);
        if (messages.size() >= ofxOscMaxQueuedMessages) {
            full = ofxOscDrops::queueFullByCount;
        } else if (queuedBytes + bytes > ofxOscMaxQueuedBytes) {
            full = ofxOscDrops::queueFullByBytes;
        } else {
            messages.push_back({std::move(message), bytes});
            queuedBytes += bytes;
            return true;
        }
    }
    // Counted and said outside the lock, so that the consumer never waits on either.
    dropped.add(full);
    dropped.report();
    return false;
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

std::size_t ofxOscMessageQueue::droppedCount() const {
    return dropped.total(ofxOscDrops::queueFullByCount) +
           dropped.total(ofxOscDrops::queueFullByBytes);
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

void ofxOscMessageQueue::clear() {
    std::deque<Queued> dropped;
    {
        const std::lock_guard<std::mutex> held(mutex);
        dropped.swap(messages);
        queuedBytes = 0;
    }
}
