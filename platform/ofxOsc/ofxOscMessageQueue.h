#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "ofxOscMessage.h"

//! The most messages the queue holds: some eight seconds of a tracker's stream (60 bundles a
//! second of 32 cursors with their "alive" and "fseq", about 2 000 messages), so that frames
//! that stall for a moment lose nothing. Past it the receive thread leaves datagrams in the
//! socket's buffer until the queue has room again.
constexpr std::size_t ofxOscMaxQueuedMessages = 16384;

//! The most memory the queued messages may hold, as ofxOscMessage::heldBytes counts it: each
//! message itself, its argument records and its characters. A tracker's 16 384 messages take
//! about 6 MiB, so only large messages (4 KiB datagrams of 800 int32s hold 10 KiB each) reach
//! this bound before the count's.
constexpr std::size_t ofxOscMaxQueuedBytes = std::size_t(16) << 20;

//! A message on its way into the queue, with the memory it holds (ofxOscMessage::heldBytes)
//! worked out where it was built.
struct ofxOscQueuedMessage {
    ofxOscMessage message;
    std::size_t bytes;
};

//! Why the queue refused a message.
enum class ofxOscRefusal {
    //! Not refused: queued.
    none,
    //! The queue holds ofxOscMaxQueuedMessages.
    fullByCount,
    //! The message would take the queue past ofxOscMaxQueuedBytes.
    fullByBytes,
};

//! The received messages, oldest first, shared by the receive thread and the main thread.
//! One mutex guards it, held for one append, one length check or one take, never twice. It
//! counts and says nothing: a refused message is its producer's to count.
class ofxOscMessageQueue {
public:
    //! Moves a complete message in at the back, or refuses it at either bound, and says why.
    //! The receive thread, or any producer.
    ofxOscRefusal append(ofxOscMessage&& message);
    //! Moves messages in at the back, oldest first and under one lock, until one is refused;
    //! erases those moved in from messages, and says why the first one left was refused. The
    //! receive thread, or any producer.
    ofxOscRefusal append(std::vector<ofxOscQueuedMessage>& messages);
    //! True when at least one message is queued. The consumer's thread.
    bool hasMessages();
    //! How many messages are queued. The consumer's thread.
    std::size_t size();
    //! The memory the queued messages hold, as the byte bound counts it. Any thread.
    std::size_t heldBytes();
    //! Gives the oldest message's address and sender to *target, appends its arguments to the
    //! target's, and drops it; false, target untouched, when the queue is empty. The
    //! consumer's thread.
    bool takeOldest(ofxOscMessage* target);
    //! Drops every queued message unread. Any thread.
    void clear();

private:
    // Under the lock: queues it or says why not.
    ofxOscRefusal appendHeld(ofxOscQueuedMessage&& queued);

    std::mutex mutex;
    std::deque<ofxOscQueuedMessage> messages;
    std::size_t queuedBytes = 0;
};
