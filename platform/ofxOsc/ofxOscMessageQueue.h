#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>

#include "ofxOscMessage.h"

//! The most messages the queue holds. A sender faster than the frames would otherwise grow it
//! without end; a real tracker sends a few thousand messages a second at most, so only a
//! flood, or frames stalled for many seconds, reaches it.
constexpr std::size_t ofxOscMaxQueuedMessages = 50000;

//! The received messages, oldest first, shared by the receive thread and the main thread.
//! One mutex guards it, held for one append, one length check or one take, never twice.
class ofxOscMessageQueue {
public:
    //! Appends a complete message at the back, or, when the queue is full, drops and counts it
    //! and says so on the error stream, at most once a second. False when dropped. The receive
    //! thread, or any producer.
    bool append(ofxOscMessage&& message);
    //! True when at least one message is queued. The consumer's thread.
    bool hasMessages();
    //! How many messages are queued. The consumer's thread.
    std::size_t size();
    //! How many messages the bound has dropped so far. Any thread.
    std::size_t droppedCount();
    //! Copies the oldest message into *target and drops it; false, target untouched, when
    //! the queue is empty. The consumer's thread.
    bool takeOldest(ofxOscMessage* target);
    //! Drops every queued message unread. Any thread.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    std::mutex mutex;
    std::deque<ofxOscMessage> messages;
    std::size_t dropped = 0;
    // Dropped since the last line on the error stream, and when that line was written.
    std::size_t droppedUnreported = 0;
    bool reportedOnce = false;
    Clock::time_point lastReport{};
};
