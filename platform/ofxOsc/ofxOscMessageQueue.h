#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "ofxOscDrops.h"
#include "ofxOscMessage.h"

//! The most messages the queue holds, and so the most one frame's drain takes. A tracker sends
//! about 2 000 a second (60 bundles of 32 cursors with their "alive" and "fseq"), so that this
//! holds a second of it: a frame stalled for a moment loses nothing. A flood meets it in a
//! few milliseconds, and the frame that drains it then adds at most five particles a message:
//! frames go on, where a bound of 50 000 let one frame take seconds and hundreds of MiB.
constexpr std::size_t ofxOscMaxQueuedMessages = 2048;

//! The most memory the queued messages may hold, as ofxOscMessage::heldBytes counts it: each
//! message itself, its argument records and its characters. A tracker's 2048 messages take
//! about 1 MiB, so only a flood of large messages (4 KiB datagrams of 800 int32s hold 32 KiB
//! each) reaches this bound before the count's.
constexpr std::size_t ofxOscMaxQueuedBytes = std::size_t(4) << 20;

//! The received messages, oldest first, shared by the receive thread and the main thread.
//! One mutex guards it, held for one append, one length check or one take, never twice.
class ofxOscMessageQueue {
public:
    //! Moves a complete message in at the back, or, when either bound is reached, drops and
    //! counts it in drops(), which says so. False when dropped. The receive thread, or any
    //! producer.
    bool append(ofxOscMessage&& message);
    //! True when at least one message is queued. The consumer's thread.
    bool hasMessages();
    //! How many messages are queued. The consumer's thread.
    std::size_t size();
    //! The memory the queued messages hold, as the byte bound counts it. Any thread.
    std::size_t heldBytes();
    //! How many messages the bounds have dropped so far. Any thread.
    std::size_t droppedCount() const;
    //! Gives the oldest message's address and sender to *target, appends its arguments to the
    //! target's, and drops it; false, target untouched, when the queue is empty. The
    //! consumer's thread.
    bool takeOldest(ofxOscMessage* target);
    //! Drops every queued message unread. Any thread.
    void clear();
    //! What the receive path feeding this queue has dropped, for every reason: the queue is
    //! what its threads share. Any thread.
    ofxOscDrops& drops() { return dropped; }
    const ofxOscDrops& drops() const { return dropped; }

private:
    // Each message with its heldBytes(), worked out before the lock is taken.
    struct Queued {
        ofxOscMessage message;
        std::size_t bytes;
    };

    std::mutex mutex;
    std::deque<Queued> messages;
    std::size_t queuedBytes = 0;
    ofxOscDrops dropped;
};
