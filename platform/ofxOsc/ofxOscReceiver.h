#pragma once

#include "ofxOscMessage.h"

//! Listens for OSC on a UDP port on a thread of its own and queues each message received.
class ofxOscReceiver {
public:
    ofxOscReceiver() = default;
    //! Stops the receive thread; messages still queued are discarded. Main thread.
    ~ofxOscReceiver();
    ofxOscReceiver(const ofxOscReceiver&) = delete;
    ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

    //! Binds UDP port on every local IPv4 address and starts the receive thread.
    //! Throws std::runtime_error with the reason when the socket cannot be made or bound. Main thread.
    void setup(int port);
    //! True when a message is queued. Main thread.
    bool hasWaitingMessages();
    //! Moves the oldest queued message into *message; false when none is queued. Main thread.
    bool getNextMessage(ofxOscMessage* message);
};
