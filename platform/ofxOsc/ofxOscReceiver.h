#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "ofxOscDropCount.h"
#include "ofxOscMessage.h"
#include "ofxOscMessageQueue.h"
#include "ofxOscPacketListener.h"
#include "ofxOscUdpSocket.h"

class IpEndpointName;

//! Listens for OSC on a UDP port on a thread of its own and queues each message received.
class ofxOscReceiver {
public:
    //! Idle: an empty queue, no socket and no thread until setup.
    ofxOscReceiver();
    //! Stops the receive thread and waits for it; messages still queued are discarded.
    //! Main thread.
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
    //! How many messages the queue's bound has dropped since construction. Any thread.
    std::size_t getNumDroppedMessages();
    //! Moves the oldest queued message into *message; false when none is queued. Main thread.
    bool getNextMessage(ofxOscMessage* message);

    //! Feeds one datagram's bytes down the receive path, as the receive thread does with each
    //! datagram it reads; needs no socket. One feeder at a time: not while listening.
    void takePacket(const char* data, std::size_t size, const IpEndpointName& sender);

private:
    using Clock = std::chrono::steady_clock;

    void receiveUntilStopped();
    void stopListening();
    //! Counts what the kernel dropped and says every reason's drops not said yet, at most
    //! once a second. The receive thread.
    void reportDrops();

    ofxOscMessageQueue queue;
    ofxOscPacketListener listener;
    std::unique_ptr<ofxOscUdpSocket> socket;
    std::thread receiveThread;
    // Set by the main thread, read by the receive thread without the mutex.
    std::atomic<bool> stopRequested{false};
    // The receive thread's: the kernel's drops, its count when last read, and when that was.
    ofxOscDropCount kernelDropped;
    std::uint32_t kernelDropsSeen = 0;
    Clock::time_point lastReport{};
};
