#include "ofxOscPacketListener.h"

#include <ip/IpEndpointName.h>

#include <exception>
#include <iostream>
#include <utility>

#include "ofxOscPacketCheck.h"

ofxOscPacketListener::ofxOscPacketListener(ofxOscMessageQueue& queue)
    : queue(queue),
      tooLarge("datagram over " + std::to_string(ofxOscMaxPacketBytes) + " bytes", "datagram"),
      malformed("malformed OSC packet", "datagram"),
      unsupported("argument type other than int32, float32 or string", "message") {}

void ofxOscPacketListener::ProcessPacket(const char* data, int size, const IpEndpointName& sender) {
    if (size <= 0) return;
    takePacket(data, std::size_t(size), sender);
}

void ofxOscPacketListener::takePacket(const char* data, std::size_t size,
                                      const IpEndpointName& sender) {
    if (size == 0) return;
    if (size > ofxOscMaxPacketBytes) {
        tooLarge.add();
    } else if (!queueMessages(data, size, sender)) {
        malformed.add();
    }
    // The first drop for a reason is said at once; those a second after the last line wait
    // for the next packet, or for the receive thread's next report.
    reportDrops();
}

bool ofxOscPacketListener::queueMessages(const char* data, std::size_t size,
                                         const IpEndpointName& sender) {
    const ofxOscPacketForm form = ofxOscCheckPacket(data, size);
    if (form == ofxOscPacketForm::malformed) return false;
    // The check has seen every message already; only a packet with unsupported ones among them
    // needs each message looked at again.
    everyMessageSupported = form == ofxOscPacketForm::supported;
    parsed.clear();
    leftOut = 0;
    // A sender usually sends many datagrams; its address is formatted again only when it changes.
    if (senderIp.empty() || sender.address != senderAddress) {
        char ip[IpEndpointName::ADDRESS_STRING_LENGTH];
        sender.AddressAsString(ip);
        senderIp = ip;
        senderAddress = sender.address;
    }
    bool sound = true;
    try {
        osc::ReceivedPacket packet(data, int(size));
        if (packet.IsBundle()) {
            ProcessBundle(osc::ReceivedBundle(packet), sender);
        } else if (everyMessageSupported) {
            ProcessMessage(osc::ReceivedMessage(packet), sender);
        } else {
            ++leftOut;
        }
        for (ofxOscMessage& message : parsed) queue.append(std::move(message));
        unsupported.add(leftOut);
    } catch (const std::exception&) {
        // Left to itself an exception would end the receive thread, and with it the program.
        // Parsing is over before the first append, so a malformed datagram adds nothing.
        sound = false;
    }
    parsed.clear();
    return sound;
}

void ofxOscPacketListener::ProcessBundle(const osc::ReceivedBundle& bundle,
                                         const IpEndpointName& sender) {
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        if (element->IsBundle()) {
            ProcessBundle(osc::ReceivedBundle(*element), sender);
        } else if (everyMessageSupported ||
                   ofxOscClassifyMessage(element->Contents(), std::size_t(element->Size())) ==
                       ofxOscMessageForm::supported) {
            // oscpack walks a message's arguments as soon as it is built, so a message with
            // other types is never handed to it.
            ProcessMessage(osc::ReceivedMessage(*element), sender);
        } else {
            ++leftOut;
        }
    }
}

void ofxOscPacketListener::ProcessMessage(const osc::ReceivedMessage& received,
                                          const IpEndpointName& sender) {
    ofxOscMessage message;
    message.setAddress(received.AddressPattern());
    message.setRemoteEndpoint(senderIp, sender.port);
    message.reserveArgs(std::size_t(received.ArgumentCount()));
    for (auto argument = received.ArgumentsBegin(); argument != received.ArgumentsEnd();
         ++argument) {
        if (argument->IsInt32()) {
            message.addIntArg(argument->AsInt32Unchecked());
        } else if (argument->IsFloat()) {
            message.addFloatArg(argument->AsFloatUnchecked());
        } else if (argument->IsString()) {
            message.addStringArg(argument->AsStringUnchecked());
        } else {
            // Only classified messages reach here; should one slip by, it is still left out.
            ++leftOut;
            return;
        }
    }
    parsed.push_back(std::move(message));
}

ofxOscPacketListener::Drops ofxOscPacketListener::dropped() const {
    return {tooLarge.total(), malformed.total(), unsupported.total()};
}

void ofxOscPacketListener::reportDrops() {
    const std::string said = tooLarge.takeLine() + malformed.takeLine() + unsupported.takeLine();
    if (!said.empty()) std::cerr << said << std::flush;
}
