#include "ofxOscDrops.h"

#include <string>

#include "ofStandardOutput.h"
#include "ofxOscMessageQueue.h"
#include "ofxOscPacketListener.h"

namespace {
struct Said {
    std::string reason;
    const char* unit;
};

// Made afresh for each line, which is rare: the last lines are said at exit, when static
// objects may be gone already.
Said saidFor(ofxOscDrops::Reason reason) {
    switch (reason) {
        case ofxOscDrops::tooLarge:
            return {"datagram over " + std::to_string(ofxOscMaxPacketBytes) + " bytes", "datagram"};
        case ofxOscDrops::malformed:
            return {"malformed OSC packet", "datagram"};
        case ofxOscDrops::unsupported:
            return {"argument type other than int32, float32 or string", "message"};
        case ofxOscDrops::queueFullByCount:
            return {"queue full at " + std::to_string(ofxOscMaxQueuedMessages) + " messages",
                    "message"};
        case ofxOscDrops::queueFullByBytes:
            return {"queue full at " + std::to_string(ofxOscMaxQueuedBytes >> 20) + " MiB",
                    "message"};
        case ofxOscDrops::receiveBufferFull:
        case ofxOscDrops::reasonCount:
            break;
    }
    return {"socket receive buffer full", "datagram"};
}
}  // namespace

void ofxOscDrops::add(Reason reason, std::size_t count) {
    if (count == 0) return;
    const std::lock_guard<std::mutex> held(mutex);
    counts[reason].add(count);
    unsaid.store(true, std::memory_order_relaxed);
}

std::size_t ofxOscDrops::total(Reason reason) const {
    const std::lock_guard<std::mutex> held(mutex);
    return counts[reason].total();
}

void ofxOscDrops::report(bool atExit) {
    if (!unsaid.load(std::memory_order_relaxed)) return;
    const std::lock_guard<std::mutex> held(mutex);
    const ofClock::time_point now = ofClock::now();
    bool left = false;
    for (int reason = 0; reason < reasonCount; ++reason) {
        const std::size_t due = counts[reason].due(now, atExit);
        if (due == 0) {
            left = left || counts[reason].pending();
            continue;
        }
        const Said said = saidFor(Reason(reason));
        // The writer never waits, so the lock is held for no longer than a write that either
        // goes at once or is dropped and counted.
        ofWriteLine(ofStandardStream::error, "ofxOscReceiver: " + said.reason + ", dropped " +
                                                 std::to_string(due) + " " + said.unit +
                                                 (due == 1 ? "" : "s"));
        counts[reason].said(now);
    }
    unsaid.store(left, std::memory_order_relaxed);
}
