#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "ofOncePerSecond.h"

//! What the receive path drops, counted by reason, and said from here alone on standard error,
//! at most once a second for each reason and at exit, in the one line format every reason
//! shares: "ofxOscReceiver: <reason>, dropped <count> <unit>s". An operator whose sender is
//! wrong, or whose frames stall, learns why nothing happens without a line per datagram
//! flooding the log. Any thread: the receive thread counts, the main thread says the last ones.
class ofxOscDrops {
public:
    enum Reason {
        //! Datagrams longer than the largest packet taken.
        tooLarge,
        //! Datagrams that are not sound OSC.
        malformed,
        //! Messages with an argument of another type than the message record holds.
        unsupported,
        //! Messages that met the queue's bound on its length, or on its memory.
        queueFullByCount,
        queueFullByBytes,
        //! Datagrams the kernel dropped for want of room in the socket's receive buffer.
        receiveBufferFull,
        reasonCount
    };

    //! Counts count more drops for reason.
    void add(Reason reason, std::size_t count = 1);
    //! All drops counted for reason so far.
    std::size_t total(Reason reason) const;
    //! Says the drops not said yet, for each reason whose last line is a second old, or at exit
    //! for every reason. Costs one atomic read when every drop has been said.
    void report(bool atExit = false);

private:
    // Some drop is not said yet: read without the lock, so that the report after each clean
    // datagram costs next to nothing.
    std::atomic<bool> unsaid{false};
    mutable std::mutex mutex;
    ofOncePerSecond counts[reasonCount];
};
