#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ofxOscMessageQueue.h"

class IpEndpointName;
class ofxOscUdpSocket;
class ofxOscReceiver;

//! Where a frame's messages come from when the platform decides each frame's input itself (a
//! recording replayed, say): a receiver set up while one is registered answers its getters from
//! the messages handed to it for the frame, and opens its socket only when told to listen.
class ofxOscFrameFeed {
public:
    virtual ~ofxOscFrameFeed() = default;
    //! Whether a receiver opens its socket, its messages then taken through
    //! takeReceivedMessages. Main thread.
    virtual bool listens() const = 0;
    //! receiver has been set up, or, with nullptr, is going. Main thread.
    virtual void receiverChanged(ofxOscReceiver* receiver) = 0;
};

//! Registers the feed that receivers set up from now on report to; nullptr for none, as
//! without it. Main thread, before the receiver's setup.
void ofxOscSetFrameFeed(ofxOscFrameFeed* feed);

//! Listens for OSC on a UDP port on a thread of its own and queues each message received. What
//! its receive path drops it counts, and says through the reporter (ofReporter.h).
class ofxOscReceiver {
public:
    //! Idle: an empty queue, no socket and no thread until setup.
    ofxOscReceiver();
    //! Stops the receive thread and waits for it, which its wait allows at once (nothing else
    //! on the receive path waits: its lines are dropped rather than waited for); messages still
    //! queued are discarded. Main thread.
    ~ofxOscReceiver();
    ofxOscReceiver(const ofxOscReceiver&) = delete;
    ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

    //! Binds UDP port on every local IPv4 address, joins multicastGroup there when one is
    //! given (dotted-quad text), and starts the receive thread. Throws std::runtime_error with
    //! the reason when the socket cannot be made, bound or joined. Main thread.
    void setup(int port, const std::string& multicastGroup = "");
    //! True when a message is queued. Main thread.
    bool hasWaitingMessages();
    //! How many messages are queued. Main thread.
    std::size_t getNumWaitingMessages();
    //! How many messages have been dropped since construction: at the queue's bounds, and for
    //! an argument of a type the record cannot hold. Datagrams dropped whole (malformed, too
    //! large, or by the kernel) are said on standard error but are not messages. Any thread.
    std::size_t getNumDroppedMessages();
    //! Moves the oldest queued message into *message; false when none is queued. Main thread.
    bool getNextMessage(ofxOscMessage* message);
    //! Says, once for each address and with how many at exit, that a message taken was at an
    //! address the program does not act on. Main thread.
    void ignore(const ofxOscMessage& message);

    //! Feeds one datagram's bytes down the receive path, as the receive thread does with each
    //! datagram it reads; needs no socket. One feeder at a time: not while listening.
    void takePacket(const char* data, std::size_t size, const IpEndpointName& sender);

    //! Under a frame feed: moves every message received on the socket so far, oldest first,
    //! to the back of *messages. Main thread.
    void takeReceivedMessages(std::vector<ofxOscMessage>* messages);
    //! Under a frame feed: queues message for the getters, behind those queued before. Main
    //! thread.
    void queueFrameMessage(ofxOscMessage&& message);

private:
    //! The receive path: stages the datagram's messages in the queue and queues them
    //! (queueRead), and says what it dropped. The receive thread, or the one feeder of
    //! takePacket.
    void take(const char* data, std::size_t size, std::uint32_t address, int port,
              bool holdWhatDoesNotFit);
    //! Queues the messages staged and not queued yet; those the full queue refuses are held for
    //! later when holdWhatDoesNotFit, else dropped, counted and said. True when none is held.
    bool queueRead(bool holdWhatDoesNotFit);
    void receiveUntilStopped();
    bool onReceiveThread() const;
    void stopListening();
    //! Counts what the kernel dropped since it was last asked. The receive thread, or the main
    //! thread once it has ended.
    void countKernelDrops();

    // What it says is counted for this receiver alone, as a process with several (a test
    // binary, say) needs: one receiver's drops do not silence another's.
    const std::string reportScope;
    ofxOscMessageQueue queue;
    std::unique_ptr<ofxOscUdpSocket> socket;
    std::thread receiveThread;
    // Set by the main thread, read by the receive thread without the mutex.
    std::atomic<bool> stopRequested{false};
    // True while the receive thread runs: the contracts of takePacket and setup are checked on it.
    std::atomic<bool> listening{false};
    // Messages dropped, for getNumDroppedMessages: written by the one producer, read by any.
    std::atomic<std::size_t> droppedMessages{0};
    // The receive thread's: the kernel's drop count when last read.
    std::uint32_t kernelDropsSeen = 0;
    // The frame feed this receiver reports to, and the messages it has handed over for the
    // getters; main thread only.
    ofxOscFrameFeed* frameFeed = nullptr;
    std::deque<ofxOscMessage> frameMessages;
};
