#include "ofxOscMessageQueue.h"

#include <utility>

void ofxOscMessageQueue::append(ofxOscMessage&& message) {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(std::move(message));
}

bool ofxOscMessageQueue::hasMessages() {
    std::lock_guard<std::mutex> lock(mutex);
    return !messages.empty();
}

bool ofxOscMessageQueue::takeOldest(ofxOscMessage* target) {
    std::lock_guard<std::mutex> lock(mutex);
    if (messages.empty()) return false;
    target->copy(messages.front());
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
