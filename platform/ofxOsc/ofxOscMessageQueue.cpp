#include "ofxOscMessageQueue.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {
// Records this large are given back once the queue empties, so that one flood does not keep
// its memory for the rest of the run; an ordinary backlog of a frame or two is far smaller.
const std::size_t retainedBytes = std::size_t(1) << 20;
const std::size_t firstSize = std::size_t(1) << 16;

// The other thread holds the mutex for a copy of one small message, well under a microsecond;
// sleeping on it and being woken again takes the receive thread several, while datagrams
// pile up in the socket. So a taker tries again for a few microseconds before it sleeps.
const int triesBeforeSleeping = 8;

inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}  // namespace

std::unique_lock<std::mutex> ofxOscMessageQueue::lock() {
    std::unique_lock<std::mutex> held(mutex, std::try_to_lock);
    // Each try takes the mutex's cache line from its holder, so the pauses between tries
    // double.
    for (int tries = 1; !held.owns_lock() && tries < triesBeforeSleeping; ++tries) {
        for (int pause = 0; pause < 1 << tries; ++pause) pauseBriefly();
        held.try_lock();
    }
    if (!held.owns_lock()) held.lock();
    return held;
}

void ofxOscMessageQueue::makeRoom(std::size_t size) {
    if (records.size() - writeOffset >= size) return;
    const std::size_t queued = writeOffset - readOffset;
    if (queued + size <= records.size() / 2) {
        // Taken records are left in front: the queued ones move down to the start.
        if (queued > 0) std::memmove(records.data(), records.data() + readOffset, queued);
    } else {
        std::vector<char> larger(std::max(firstSize, 2 * (queued + size)));
        if (queued > 0) std::memcpy(larger.data(), records.data() + readOffset, queued);
        records.swap(larger);
    }
    readOffset = 0;
    writeOffset = queued;
}

bool ofxOscMessageQueue::append(const ofxOscMessage& message) {
    bool appended = false;
    std::size_t report = 0;
    {
        const std::unique_lock<std::mutex> held = lock();
        if (count < ofxOscMaxQueuedMessages) {
            const std::size_t size = message.flatSize();
            makeRoom(size);
            message.flattenTo(records.data() + writeOffset);
            writeOffset += size;
            ++count;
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
    const std::unique_lock<std::mutex> held = lock();
    return count > 0;
}

std::size_t ofxOscMessageQueue::size() {
    const std::unique_lock<std::mutex> held = lock();
    return count;
}

std::size_t ofxOscMessageQueue::droppedCount() {
    const std::unique_lock<std::mutex> held = lock();
    return dropped;
}

bool ofxOscMessageQueue::takeOldest(ofxOscMessage* target) {
    // Records given back are freed after the mutex is released.
    std::vector<char> released;
    const std::unique_lock<std::mutex> held = lock();
    if (count == 0) return false;
    const char* oldest = records.data() + readOffset;
    target->copyFlat(oldest);
    readOffset += ofxOscMessage::flatSizeAt(oldest);
    --count;
    if (count == 0) {
        readOffset = 0;
        writeOffset = 0;
        if (records.size() > retainedBytes) released.swap(records);
    }
    return true;
}

void ofxOscMessageQueue::clear() {
    std::vector<char> released;
    const std::unique_lock<std::mutex> held = lock();
    released.swap(records);
    readOffset = 0;
    writeOffset = 0;
    count = 0;
}
