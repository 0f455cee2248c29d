#include "oscPackets.h"

#include <osc/OscOutboundPacketStream.h>

#include <stdexcept>

namespace remote {
namespace {

Packet finish(const osc::OutboundPacketStream& stream) {
    return Packet(stream.Data(), stream.Data() + stream.Size());
}

}  // namespace

TuioFrames::TuioFrames(std::string sourceName) : source(std::move(sourceName)) {}

Packet TuioFrames::next(const std::vector<Cursor>& cursors) {
    // Room for more cursors than one hand has fingers; oscpack throws rather than overrun.
    char buffer[maxPacketSize];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    stream << osc::BeginBundleImmediate;
    stream << osc::BeginMessage("/tuio/2Dcur") << "source" << source.c_str() << osc::EndMessage;
    stream << osc::BeginMessage("/tuio/2Dcur") << "alive";
    for (const Cursor& cursor : cursors) stream << cursor.id;
    stream << osc::EndMessage;
    for (const Cursor& cursor : cursors) {
        stream << osc::BeginMessage("/tuio/2Dcur") << "set" << cursor.id << cursor.x << cursor.y
               << cursor.velocityX << cursor.velocityY << cursor.acceleration << osc::EndMessage;
    }
    stream << osc::BeginMessage("/tuio/2Dcur") << "fseq" << frameNumber++ << osc::EndMessage;
    stream << osc::EndBundle;
    return finish(stream);
}

Packet accelerometerPacket(float q, float w, float e) {
    char buffer[64];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    stream << osc::BeginMessage("/msaremote/accelerometer") << q << w << e << osc::EndMessage;
    return finish(stream);
}

Packet messagePacket(const Message& message) {
    char buffer[maxPacketSize];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    try {
        stream << osc::BeginMessage(message.address.c_str());
        for (const Argument& argument : message.arguments) {
            switch (argument.type) {
                case 'i':
                    stream << argument.integer;
                    break;
                case 's':
                    stream << argument.text.c_str();
                    break;
                default:
                    stream << argument.real;
                    break;
            }
        }
        stream << osc::EndMessage;
    } catch (const osc::OutOfBufferMemoryException&) {
        throw std::runtime_error("the message for " + message.address + " is longer than " +
                                 std::to_string(maxPacketSize) + " bytes");
    }
    return finish(stream);
}

}  // namespace remote
