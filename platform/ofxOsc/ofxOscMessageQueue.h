#pragma once

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "ofContract.h"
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

//! A message in the queue's storage, with the memory it holds (ofxOscMessage::heldBytes)
//! worked out where it was built.
struct ofxOscQueuedMessage {
    ofxOscMessage message;
    std::size_t bytes = 0;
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

//! The received messages, oldest first, shared by one producer (the receive thread) and one
//! consumer (the main thread). One mutex guards it, held for one append, one length check or
//! one take, never twice. It counts and says nothing: a refused message is its producer's to
//! count.
//!
//! Its storage is a ring that grows and is then reused: the producer builds each message in
//! place in a free slot past the back ("staged"), outside the lock, and queues what it staged
//! under one lock; the consumer copies a message out under the lock and leaves the slot's
//! strings to the next message built there. A tracker's stream thus allocates nothing per
//! message on either thread, and nothing is freed on a thread other than the one that made it.
class ofxOscMessageQueue {
public:
    //! A message past the back, emptied, for the producer to build the next message into and
    //! set its bytes; held by the producer until queueStaged or dropStaged. The reference lasts
    //! until the next stage. The producer's thread.
    ofxOscQueuedMessage& stage();
    //! How many messages are staged and not queued yet. The producer's thread.
    std::size_t staged() const { return stagedEnd - queuedEnd; }
    //! Drops the staged messages after the first keep of them, and says how many it dropped.
    //! The producer's thread.
    std::size_t dropStaged(std::size_t keep = 0);
    //! Queues the staged messages, oldest first and under one lock, until one is refused at
    //! either bound; those refused stay staged. Says why the first one left was refused. The
    //! producer's thread.
    ofxOscRefusal queueStaged();
    //! Queues a complete message at the back, or refuses it at either bound, and says why; a
    //! refused one is dropped. The producer's thread, with nothing staged.
    ofxOscRefusal append(ofxOscMessage&& message);

    //! True when at least one message is queued. The consumer's thread.
    bool hasMessages();
    //! How many messages are queued. The consumer's thread.
    std::size_t size();
    //! The memory the queued messages hold, as the byte bound counts it. Any thread.
    std::size_t heldBytes();
    //! Copies the oldest message's address and sender to *target, appends its arguments to the
    //! target's, and drops it; false, target untouched, when the queue is empty. The
    //! consumer's thread.
    bool takeOldest(ofxOscMessage* target);
    //! Drops every queued message unread; staged ones stay the producer's. Any thread.
    void clear();

private:
    ofxOscQueuedMessage& slot(std::size_t position) { return slots[position & (slots.size() - 1)]; }
    // Under the lock: the ring twice as large, its messages where their positions fall in it.
    void grow();
    // The producer's calls: while anything is staged, the thread that staged it. The producer
    // itself may change (bytes fed by hand, then a receive thread), never with messages staged.
    void checkProducer(const char* contract) const;

    std::mutex mutex;
    // Positions count up without wrapping; each is a slot of the ring at position modulo its
    // size, a power of two. [oldest, queuedEnd) is queued, [queuedEnd, stagedEnd) staged.
    std::vector<ofxOscQueuedMessage> slots;
    // Under the lock.
    std::size_t oldest = 0;
    std::size_t queuedEnd = 0;
    std::size_t queuedBytes = 0;
    // Under the lock: the one consumer, the thread of its first call.
    ofContractThread consumer;
    // The producer's own: what it staged, and oldest as it last saw it under the lock; the
    // slots from there to stagedEnd are not free, and every one before it is. On a cache line
    // apart from the mutex, which the consumer takes for every message: the producer reads
    // these for every message it builds.
    alignas(64) std::size_t stagedEnd = 0;
    std::size_t oldestSeen = 0;
    std::thread::id producer;
};
