#include "ofxOscMessageQueue.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace {
// A ring this large is given back once it empties, so that one flood does not keep its memory
// for the rest of the run; an ordinary backlog of a frame or two stays well below it.
const std::size_t retainedSlots = 4096;
// A slot whose message held more storage than this gives it back after the take: a few
// messages as large as a datagram allows would otherwise keep it in every slot they passed.
const std::size_t retainedBytesPerSlot = 1024;
const std::size_t firstRingSize = 64;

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

void ofxOscMessageQueue::grow() {
    const std::size_t size = std::min(ofxOscMaxQueuedMessages,
                                       std::max(firstRingSize, 2 * slots.size()));
    std::vector<ofxOscMessage> larger(size);
    for (std::size_t i = 0; i < count; ++i) {
        larger[i] = std::move(slots[(head + i) % slots.size()]);
    }
    slots.swap(larger);
    head = 0;
}

bool ofxOscMessageQueue::append(const ofxOscMessage& message) {
    bool appended = false;
    std::size_t report = 0;
    {
        const std::unique_lock<std::mutex> held = lock();
        if (count < ofxOscMaxQueuedMessages) {
            if (count == slots.size()) grow();
            slots[(head + count) % slots.size()] = message;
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
    // Storage given back is freed after the mutex is released.
    ofxOscMessage releasedSlot;
    std::vector<ofxOscMessage> releasedRing;
    const std::unique_lock<std::mutex> held = lock();
    if (count == 0) return false;
    ofxOscMessage& oldest = slots[head];
    target->copy(oldest);
    if (oldest.storageSize() > retainedBytesPerSlot) std::swap(releasedSlot, oldest);
    head = (head + 1) % slots.size();
    --count;
    if (count == 0) {
        head = 0;
        if (slots.size() > retainedSlots) releasedRing.swap(slots);
    }
    return true;
}

void ofxOscMessageQueue::clear() {
    std::vector<ofxOscMessage> released;
    const std::unique_lock<std::mutex> held = lock();
    released.swap(slots);
    head = 0;
    count = 0;
}
