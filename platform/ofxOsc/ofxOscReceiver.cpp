#include "ofxOscReceiver.h"

#include <ip/IpEndpointName.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ofContract.h"
#include "ofOncePerSecond.h"
#include "ofReporter.h"
#include "ofUtils.h"
#include "ofxOscPacket.h"
#include "ofxOscUdpSocket.h"

namespace {
std::string nextReportScope() {
    static std::atomic<unsigned> made{0};
    return "receiver " + std::to_string(++made);
}

// Platform state: what the runner registered before the app set its receiver up.
ofxOscFrameFeed*& registeredFrameFeed() {
    static ofxOscFrameFeed* feed = nullptr;
    return feed;
}
}  // namespace

void ofxOscSetFrameFeed(ofxOscFrameFeed* feed) { registeredFrameFeed() = feed; }

ofxOscReceiver::ofxOscReceiver() : reportScope(nextReportScope()) {}

ofxOscReceiver::~ofxOscReceiver() {
    ofContract(!onReceiveThread(), "~ofxOscReceiver: not on the receive thread");
    if (frameFeed != nullptr) frameFeed->receiverChanged(nullptr);
    stopListening();
    queue.clear();
}

void ofxOscReceiver::setup(int port, const std::string& multicastGroup) {
    ofContract(!onReceiveThread(), "ofxOscReceiver::setup: not on the receive thread");
    stopListening();
    if (frameFeed == nullptr && registeredFrameFeed() != nullptr) {
        frameFeed = registeredFrameFeed();
        frameFeed->receiverChanged(this);
    }
    // A replayed performance takes nothing from the network.
    if (frameFeed != nullptr && !frameFeed->listens()) return;
    socket = std::make_unique<ofxOscUdpSocket>(port, multicastGroup);
    kernelDropsSeen = socket->kernelDrops().value_or(0);
    stopRequested = false;
    listening = true;
    receiveThread = std::thread(&ofxOscReceiver::receiveUntilStopped, this);
}

bool ofxOscReceiver::hasWaitingMessages() {
    ofContract(!onReceiveThread(), "ofxOscReceiver::hasWaitingMessages: the consumer's thread");
    return frameFeed != nullptr ? !frameMessages.empty() : queue.hasMessages();
}

std::size_t ofxOscReceiver::getNumWaitingMessages() {
    ofContract(!onReceiveThread(), "ofxOscReceiver::getNumWaitingMessages: the consumer's thread");
    return frameFeed != nullptr ? frameMessages.size() : queue.size();
}

std::size_t ofxOscReceiver::getNumDroppedMessages() { return droppedMessages.load(); }

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) {
    ofContract(!onReceiveThread(), "ofxOscReceiver::getNextMessage: the consumer's thread");
    ofContract(message != nullptr, "ofxOscReceiver::getNextMessage: a message to fill");
    if (frameFeed == nullptr) return queue.takeOldest(message);
    if (frameMessages.empty()) return false;
    message->copy(frameMessages.front());
    frameMessages.pop_front();
    return true;
}

bool ofxOscReceiver::onReceiveThread() const {
    return std::this_thread::get_id() == receiveThread.get_id();
}

void ofxOscReceiver::ignore(const ofxOscMessage& message) {
    ofReport(ofNotice::ignoredAddress, message.getAddress(), 1, reportScope);
}

void ofxOscReceiver::takeReceivedMessages(std::vector<ofxOscMessage>* messages) {
    ofContract(!onReceiveThread(), "ofxOscReceiver::takeReceivedMessages: the main thread");
    // Only those queued now: a flood cannot hold the frame up, as the drain's count does.
    for (std::size_t left = queue.size(); left > 0; --left) {
        ofxOscMessage message;
        if (!queue.takeOldest(&message)) break;
        messages->push_back(std::move(message));
    }
}

void ofxOscReceiver::queueFrameMessage(ofxOscMessage&& message) {
    ofContract(!onReceiveThread(), "ofxOscReceiver::queueFrameMessage: the main thread");
    frameMessages.push_back(std::move(message));
}

void ofxOscReceiver::takePacket(const char* data, std::size_t size, const IpEndpointName& sender) {
    // A second feeder beside the receive thread would share its storage and its counts.
    ofContract(!listening, "ofxOscReceiver::takePacket: not while listening");
    // With no socket to leave datagrams in, what a full queue refuses is dropped.
    take(data, size, std::uint32_t(sender.address), sender.port, false);
    // What a second lets out now, as the receive thread's loop says it.
    ofReportDue();
}

void ofxOscReceiver::take(const char* data, std::size_t size, std::uint32_t address, int port,
                          bool holdWhatDoesNotFit) {
    const ofxOscPacketOutcome outcome = ofxOscReadPacket(data, size, address, port, queue);
    if (outcome.tooLarge) {
        ofReport(ofNotice::datagramTooLarge, std::to_string(ofxOscMaxPacketBytes), 1, reportScope);
    } else if (outcome.malformed) {
        ofReport(ofNotice::malformedPacket, {}, 1, reportScope);
    } else if (outcome.unsupported > 0) {
        droppedMessages += outcome.unsupported;
        ofReport(ofNotice::unsupportedArgument, {}, outcome.unsupported, reportScope);
    }
    queueRead(holdWhatDoesNotFit);
}

bool ofxOscReceiver::queueRead(bool holdWhatDoesNotFit) {
    const ofxOscRefusal refusal = queue.queueStaged();
    if (queue.staged() == 0 || holdWhatDoesNotFit) return queue.staged() == 0;
    const std::size_t dropped = queue.dropStaged();
    droppedMessages += dropped;
    if (refusal == ofxOscRefusal::fullByBytes) {
        ofReport(ofNotice::queueFullByBytes, std::to_string(ofxOscMaxQueuedBytes >> 20), dropped,
                 reportScope);
    } else {
        ofReport(ofNotice::queueFullByCount, std::to_string(ofxOscMaxQueuedMessages), dropped,
                 reportScope);
    }
    return true;
}

void ofxOscReceiver::receiveUntilStopped() {
    // Named, so that a debugger, top, or a check that it has ended can tell it apart.
    pthread_setname_np(pthread_self(), "osc-receive");
    // Waits end at least this often, so that drops at the end of a burst are said even when
    // nothing follows it.
    const auto reportInterval = std::chrono::milliseconds(1000);
    ofClock::time_point lastReport = ofClock::now();
    try {
        while (!stopRequested) {
            // While the queue is full, datagrams wait in the socket's buffer, which holds many
            // more than the queue, and only the kernel drops what overflows it: a frame that
            // stalls for a moment loses nothing, and under a flood this thread leaves the
            // processor to the frames.
            const bool held = !queueRead(true);
            std::size_t read = 0;
            if (held) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                // Two bytes more than the largest packet: a datagram that fills it was longer.
                const auto& datagrams = socket->receive(ofxOscMaxPacketBytes + 2);
                for (const ofxOscUdpSocket::Datagram& datagram : datagrams) {
                    take(datagram.data, datagram.size, datagram.address, datagram.port, true);
                }
                read = datagrams.size();
            }
            // Once a second under a stream that never pauses, and whenever one does.
            const ofClock::time_point now = ofClock::now();
            const bool idle = !held && read == 0;
            if (idle || now - lastReport >= reportInterval) {
                countKernelDrops();
                ofReportDue();
                lastReport = now;
            }
            if (idle) socket->wait(reportInterval);
        }
    } catch (const std::exception& failure) {
        // The wait itself failed ("poll failed"): nothing more can arrive, but the program
        // goes on without remote input. The thread ends here, so this is said once.
        ofReport(ofNotice::receiveEnded, ofTrimTrailingNewlines(failure.what()), 1, reportScope);
    }
    // What it held for a full queue goes with it unread, as the queued messages go at
    // shutdown: nothing staged outlives this thread, since another producer may follow it.
    queue.dropStaged();
}

void ofxOscReceiver::countKernelDrops() {
    if (const auto drops = socket->kernelDrops()) {
        // Unsigned: a count that wrapped past 2^32 still gives the drops since.
        ofReport(ofNotice::receiveBufferFull, {}, *drops - kernelDropsSeen, reportScope);
        kernelDropsSeen = *drops;
    }
}

void ofxOscReceiver::stopListening() {
    if (receiveThread.joinable()) {
        stopRequested = true;
        socket->wake();
        receiveThread.join();
        listening = false;
        // What the kernel dropped in the last moments, for the reporter to say at exit.
        countKernelDrops();
    }
    socket.reset();
}
