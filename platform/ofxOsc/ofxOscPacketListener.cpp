#include "ofxOscPacketListener.h"

#include <ip/IpEndpointName.h>

#include <exception>
#include <utility>

#include "ofxOscPacketCheck.h"

ofxOscPacketListener::ofxOscPacketListener(ofxOscMessageQueue& queue) : queue(queue) {}

void ofxOscPacketListener::takePacket(const char* data, std::size_t size,
                                      const IpEndpointName& sender) {
    if (size == 0) return;
    ofxOscDrops& drops = queue.drops();
    if (size > ofxOscMaxPacketBytes) {
        drops.add(ofxOscDrops::tooLarge);
    } else if (queueMessages(data, size, sender)) {
        drops.add(ofxOscDrops::unsupported, leftOut);
    } else {
        drops.add(ofxOscDrops::malformed);
    }
    // The first drop for a reason is said at once; those less than a second after the last
    // line wait for the first datagram a second later, or for the receive thread's report.
    drops.report();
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
            takeBundle(osc::ReceivedBundle(packet), sender);
        } else if (everyMessageSupported) {
            takeMessage(osc::ReceivedMessage(packet), sender);
        } else {
            ++leftOut;
        }
        for (ofxOscMessage& message : parsed) queue.append(std::move(message));
    } catch (const std::exception&) {
        // Left to itself an exception would end the receive thread, and with it the program.
        // Parsing is over before the first append, so a malformed datagram adds nothing.
        sound = false;
    }
    parsed.clear();
    return sound;
}

void ofxOscPacketListener::takeBundle(const osc::ReceivedBundle& bundle,
                                      const IpEndpointName& sender) {
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        if (element->IsBundle()) {
            takeBundle(osc::ReceivedBundle(*element), sender);
        } else if (everyMessageSupported ||
                   ofxOscClassifyMessage(element->Contents(), std::size_t(element->Size())) ==
                       ofxOscMessageForm::supported) {
            // oscpack walks a message's arguments as soon as it is built, so a message with
            // other types is never handed to it.
            takeMessage(osc::ReceivedMessage(*element), sender);
        } else {
            ++leftOut;
        }
    }
}

void ofxOscPacketListener::takeMessage(const osc::ReceivedMessage& received,
                                       const IpEndpointName& sender) {
    ofxOscMessage message;
    message.setAddress(received.AddressPattern());
    message.setRemoteEndpoint(senderIp, sender.port);
    message.reserveArgs(std::size_t(received.ArgumentCount()));
    for (auto argument = received.ArgumentsBegin(); argument != received.ArgumentsEnd();
         ++argument) {
        switch (ofxOscArgTypeOfTag(argument->TypeTag())) {
            case OFXOSC_TYPE_INT32:
                message.addIntArg(argument->AsInt32Unchecked());
                break;
            case OFXOSC_TYPE_FLOAT:
                message.addFloatArg(argument->AsFloatUnchecked());
                break;
            case OFXOSC_TYPE_STRING:
                message.addStringArg(argument->AsStringUnchecked());
                break;
            case OFXOSC_TYPE_NONE:
                // Only classified messages reach here; should one slip by, it is still left out.
                ++leftOut;
                return;
        }
    }
    parsed.push_back(std::move(message));
}

ofxOscPacketListener::Drops ofxOscPacketListener::dropped() const {
    const ofxOscDrops& drops = queue.drops();
    return {drops.total(ofxOscDrops::tooLarge), drops.total(ofxOscDrops::malformed),
            drops.total(ofxOscDrops::unsupported)};
}
