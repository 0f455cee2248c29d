#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

#include "ofxOscMessage.h"

//! The most messages the queue holds. A sender faster than the frames would otherwise grow it
//! without end; a real tracker sends a few thousand messages a second at most, so only a
//! flood, or frames stalled for many seconds, reaches it.
constexpr std::size_t ofxOscMaxQueuedMessages = 50000;

//! The received messages, oldest first, shared by the receive thread and the main thread.
//! One mutex guards it, held for one append, one length check or one take, never twice.
//!
//! Each message is copied in flattened into one record of bytes, the records one after another
//! in one block, and copied out from there, rather than handed from one thread to the other:
//! memory one thread allocates and the other frees makes both wait on the allocator's locks,
//! and every cache line the main thread reads the receive thread must fetch back before it
//! writes there again. The receive thread waiting is datagrams lost.
class ofxOscMessageQueue {
public:
    //! Appends a copy of a complete message at the back, or, when the queue is full, drops and
    //! counts it and says so on the error stream, at most once a second. False when dropped.
    //! The receive thread, or any producer.
    bool append(const ofxOscMessage& message);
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

    //! The mutex, held.
    std::unique_lock<std::mutex> lock();
    //! Makes room for size more bytes after the last record; the mutex is held.
    void makeRoom(std::size_t size);

    std::mutex mutex;
    // The queued messages' records, oldest first, from readOffset to writeOffset.
    std::vector<char> records;
    std::size_t readOffset = 0;
    std::size_t writeOffset = 0;
    std::size_t count = 0;
    std::size_t dropped = 0;
    // Dropped since the last line on the error stream, and when that line was written.
    std::size_t droppedUnreported = 0;
    bool reportedOnce = false;
    Clock::time_point lastReport{};
};
