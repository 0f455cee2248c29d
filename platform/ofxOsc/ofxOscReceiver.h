#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

#include "ofxOscMessage.h"
#include "ofxOscMessageQueue.h"
#include "ofxOscPacketListener.h"

class IpEndpointName;
class UdpListeningReceiveSocket;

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

    //! Binds UDP port on every local IPv4 address and starts the receive thread.
    //! Throws std::runtime_error with the reason when the socket cannot be made or bound. Main
    //! thread.
    void setup(int port);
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
    void receiveUntilStopped();
    void stopListening();

    ofxOscMessageQueue queue;
    ofxOscPacketListener listener;
    std::unique_ptr<UdpListeningReceiveSocket> socket;
    std::thread receiveThread;
    // Shared with the receive thread without the mutex, during start and shutdown only.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> loopLeft{false};
};
