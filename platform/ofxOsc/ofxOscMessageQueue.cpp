#include "ofxOscMessageQueue.h"

#include <utility>

ofxOscRefusal ofxOscMessageQueue::append(ofxOscMessage&& message) {
    const std::size_t bytes = message.heldBytes();
    ofxOscQueuedMessage queued{std::move(message), bytes};
    const std::lock_guard<std::mutex> held(mutex);
    return appendHeld(std::move(queued));
}

ofxOscRefusal ofxOscMessageQueue::append(std::vector<ofxOscQueuedMessage>& batch) {
    ofxOscRefusal refusal = ofxOscRefusal::none;
    std::size_t moved = 0;
    {
        const std::lock_guard<std::mutex> held(mutex);
        while (moved < batch.size() &&
               (refusal = appendHeld(std::move(batch[moved]))) == ofxOscRefusal::none) {
            ++moved;
        }
    }
    // The moved-from shells freed outside the lock.
    batch.erase(batch.begin(), batch.begin() + std::ptrdiff_t(moved));
    return refusal;
}

ofxOscRefusal ofxOscMessageQueue::appendHeld(ofxOscQueuedMessage&& queued) {
    // A refused message is left as it was, for its producer to keep or drop.
    if (messages.size() >= ofxOscMaxQueuedMessages) return ofxOscRefusal::fullByCount;
    if (queuedBytes + queued.bytes > ofxOscMaxQueuedBytes) return ofxOscRefusal::fullByBytes;
    queuedBytes += queued.bytes;
    messages.push_back(std::move(queued));
    return ofxOscRefusal::none;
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
    std::deque<ofxOscQueuedMessage> dropped;
    {
        const std::lock_guard<std::mutex> held(mutex);
        dropped.swap(messages);
        queuedBytes = 0;
    }
}
