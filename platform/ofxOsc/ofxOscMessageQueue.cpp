#include "ofxOscMessageQueue.h"

#include <iostream>
#include <utility>

bool ofxOscMessageQueue::append(ofxOscMessage&& message) {
    bool appended = false;
    std::size_t report = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (messages.size() < ofxOscMaxQueuedMessages) {
            messages.push_back(std::move(message));
            appended = true;
        } else {
            ++dropped;
            ++droppedUnreported;
        }
        // Drops that came after the last line are said by the first append a second later,
        // dropped or not, so that a burst's tail is not kept back until the next burst.
        if (droppedUnreported > 0) {
            const Clock::time_point now = Clock::now();
            if (!reportedOnce || now - lastReport >= std::chrono::seconds(1)) {
                report = droppedUnreported;
                droppedUnreported = 0;
                reportedOnce = true;
                lastReport = now;
            }
        }
    }
    // Written outside the lock, so that the consumer never waits on the error stream.
    if (report > 0) {
        std::cerr << "ofxOscReceiver: queue full at " << ofxOscMaxQueuedMessages
                  << " messages, dropped " << report << (report == 1 ? " message" : " messages")
                  << std::endl;
    }
    return appended;
}

bool ofxOscMessageQueue::hasMessages() {
    std::lock_guard<std::mutex> lock(mutex);
    return !messages.empty();
}

std::size_t ofxOscMessageQueue::size() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages.size();
}

std::size_t ofxOscMessageQueue::droppedCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return dropped;
}

bool ofxOscMessageQueue::takeOldest(ofxOscMessage* target) {
    std::lock_guard<std::mutex> lock(mutex);
    if (messages.empty()) return false;
    // The queued message is freed next, so its contents move rather than copy.
    target->copy(std::move(messages.front()));
    messages.pop_front();
    return true;
}

void ofxOscMessageQueue::clear() {
    std::deque<ofxOscMessage> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropped.swap(messages);
    }
}
