#include "ofxOscReceiver.h"

#include <ip/IpEndpointName.h>
#include <pthread.h>

#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ofStandardOutput.h"
#include "ofUtils.h"

namespace {
// Platform state: what the runner registered before the app set its receiver up.
ofxOscFrameFeed*& registeredFrameFeed() {
    static ofxOscFrameFeed* feed = nullptr;
    return feed;
}
}  // namespace

void ofxOscSetFrameFeed(ofxOscFrameFeed* feed) { registeredFrameFeed() = feed; }

ofxOscReceiver::ofxOscReceiver() : listener(queue) {}

ofxOscReceiver::~ofxOscReceiver() {
    if (frameFeed != nullptr) frameFeed->receiverChanged(nullptr);
    stopListening();
    queue.clear();
}

void ofxOscReceiver::setup(int port, const std::string& multicastGroup) {
    stopListening();
    if (frameFeed == nullptr && registeredFrameFeed() != nullptr) {
        frameFeed = registeredFrameFeed();
        frameFeed->receiverChanged(this);
    }
    // A replayed performance takes nothing from the network.
    if (frameFeed != nullptr && !frameFeed->listens()) return;
    socket = std::make_unique<ofxOscUdpSocket>(port, multicastGroup);
    kernelDropsSeen = socket->kernelDrops().value_or(0);
    lastReport = ofClock::now();
    stopRequested = false;
    receiveThread = std::thread(&ofxOscReceiver::receiveUntilStopped, this);
}

bool ofxOscReceiver::hasWaitingMessages() {
    return frameFeed != nullptr ? !frameMessages.empty() : queue.hasMessages();
}

std::size_t ofxOscReceiver::getNumWaitingMessages() {
    return frameFeed != nullptr ? frameMessages.size() : queue.size();
}

std::size_t ofxOscReceiver::getNumDroppedMessages() {
    return queue.droppedCount() + queue.drops().total(ofxOscDrops::unsupported);
}

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) {
    if (frameFeed == nullptr) return queue.takeOldest(message);
    if (frameMessages.empty()) return false;
    message->copy(frameMessages.front());
    frameMessages.pop_front();
    return true;
}

void ofxOscReceiver::takeReceivedMessages(std::vector<ofxOscMessage>* messages) {
    // Only those queued now: a flood cannot hold the frame up, as the drain's count does.
    for (std::size_t left = queue.size(); left > 0; --left) {
        ofxOscMessage message;
        if (!queue.takeOldest(&message)) break;
        messages->push_back(std::move(message));
    }
}

void ofxOscReceiver::queueFrameMessage(ofxOscMessage&& message) {
    frameMessages.push_back(std::move(message));
}

void ofxOscReceiver::takePacket(const char* data, std::size_t size, const IpEndpointName& sender) {
    listener.takePacket(data, size, sender);
}

void ofxOscReceiver::receiveUntilStopped() {
    // Named, so that a debugger, top, or a check that it has ended can tell it apart.
    pthread_setname_np(pthread_self(), "osc-receive");
    // Two bytes more than the largest packet: a datagram that fills it was longer.
    std::vector<char> buffer(ofxOscMaxPacketBytes + 2);
    // Waits end at least this often, so that drops at the end of a burst are said even when
    // nothing follows it.
    const auto reportInterval = std::chrono::milliseconds(1000);
    try {
        while (!stopRequested) {
            ofxOscUdpSocket::Datagram datagram;
            if (socket->receive(buffer.data(), buffer.size(), datagram)) {
                listener.takePacket(buffer.data(), datagram.size,
                                    IpEndpointName(datagram.address, datagram.port));
            } else {
                socket->wait(reportInterval);
            }
            reportDrops(false);
        }
    } catch (const std::exception& failure) {
        // The wait itself failed ("poll failed"): nothing more can arrive, but the program
        // goes on without remote input. The thread ends here, so this is said once.
        ofWriteLine(ofStandardStream::error,
                    "ofxOscReceiver: " + ofTrimTrailingNewlines(failure.what()) +
                        "; no more OSC messages will be received");
    }
}

void ofxOscReceiver::reportDrops(bool atExit) {
    const ofClock::time_point now = ofClock::now();
    if (!atExit && now - lastReport < std::chrono::seconds(1)) return;
    lastReport = now;
    if (const auto drops = socket->kernelDrops()) {
        // Unsigned: a count that wrapped past 2^32 still gives the drops since.
        queue.drops().add(ofxOscDrops::receiveBufferFull, *drops - kernelDropsSeen);
        kernelDropsSeen = *drops;
    }
    queue.drops().report(atExit);
}

void ofxOscReceiver::stopListening() {
    if (receiveThread.joinable()) {
        stopRequested = true;
        socket->wake();
        receiveThread.join();
        // The last second's drops, which no later report would say.
        reportDrops(true);
    }
    socket.reset();
    // Likewise the getters' diagnostics, which the drain's last second may have counted.
    ofxOscSayUnsaidDiagnostics();
}
