#pragma once

#include <deque>
#include <mutex>

#include "ofxOscMessage.h"

//! The received messages, oldest first, shared by the receive thread and the main thread.
//! One mutex guards it, held for one append, one emptiness check or one take, never twice.
class ofxOscMessageQueue {
public:
    //! Appends a complete message at the back. The receive thread, or any producer.
    void append(ofxOscMessage&& message);
    //! True when at least one message is queued. The consumer's thread.
    bool hasMessages();
    //! Copies the oldest message into *target and drops it; false, target untouched, when
    //! the queue is empty. The consumer's thread.
    bool takeOldest(ofxOscMessage* target);
    //! Drops every queued message unread. Any thread.
    void clear();

private:
    std::mutex mutex;
    std::deque<ofxOscMessage> messages;
};
