#include "ofxOscReceiver.h"

#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>
#include <pthread.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <string>

#include "ofUtils.h"

ofxOscReceiver::ofxOscReceiver() : listener(queue) {}

ofxOscReceiver::~ofxOscReceiver() {
    stopListening();
    queue.clear();
}

void ofxOscReceiver::setup(int port) {
    stopListening();
    // No reuse options: a port another program holds is a failure to start, not a share.
    socket = std::make_unique<UdpListeningReceiveSocket>(
        IpEndpointName(IpEndpointName::ANY_ADDRESS, port), &listener);
    stopRequested = false;
    loopLeft = false;
    receiveThread = std::thread(&ofxOscReceiver::receiveUntilStopped, this);
}

bool ofxOscReceiver::hasWaitingMessages() { return queue.hasMessages(); }

std::size_t ofxOscReceiver::getNumWaitingMessages() { return queue.size(); }

std::size_t ofxOscReceiver::getNumDroppedMessages() { return queue.droppedCount(); }

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) { return queue.takeOldest(message); }

void ofxOscReceiver::takePacket(const char* data, std::size_t size, const IpEndpointName& sender) {
    listener.takePacket(data, size, sender);
}

void ofxOscReceiver::receiveUntilStopped() {
    // Named, so that a debugger, top, or a check that it has ended can tell it apart.
    pthread_setname_np(pthread_self(), "osc-receive");
    try {
        if (!stopRequested) socket->Run();
    } catch (const std::exception& failure) {
        // The wait itself failed ("select failed"): nothing more can arrive, but the program
        // goes on without remote input. The thread ends here, so this is said once.
        std::cerr << "ofxOscReceiver: " << ofTrimTrailingNewlines(failure.what())
                  << "; no more OSC messages will be received" << std::endl;
    }
    loopLeft = true;
}

void ofxOscReceiver::stopListening() {
    if (!receiveThread.joinable()) {
        socket.reset();
        return;
    }
    stopRequested = true;
    // oscpack's Run clears its break request when it starts, so a break sent before the thread
    // got there would be lost; the request is repeated until the thread reports it has left.
    const auto breakInterval = std::chrono::milliseconds(10);
    const auto pollInterval = std::chrono::microseconds(100);
    while (!loopLeft) {
        socket->AsynchronousBreak();
        const auto nextBreak = std::chrono::steady_clock::now() + breakInterval;
        while (!loopLeft && std::chrono::steady_clock::now() < nextBreak) {
            std::this_thread::sleep_for(pollInterval);
        }
    }
    receiveThread.join();
    socket.reset();
}
