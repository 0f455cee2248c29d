/*
 * Serialises cursors, tilts and free messages into OSC packets with oscpack, building each in a
 * stack buffer and copying it out. The only state is the frame number in TuioFrames, which goes up
 * by one per bundle, so one object has to serve a whole sequence of frames. frameNumberFromClock
 * supplies a number to start it from.
 */
#include "oscPackets.h"

#include <osc/OscOutboundPacketStream.h>

#include <chrono>
#include <cstdint>
#include <ratio>
#include <stdexcept>

namespace remote {
namespace {

// Copies the bytes written so far, because the stream works in a buffer local to the caller that
// is gone once the caller returns.
Packet finish(const osc::OutboundPacketStream& stream) {
    return Packet(stream.Data(), stream.Data() + stream.Size());
}

}  // namespace

TuioFrames::TuioFrames(std::string sourceName, std::int32_t firstFrame)
    : source(std::move(sourceName)), frameNumber(firstFrame) {}

std::int32_t frameNumberFromClock() {
    const auto tenths =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000>>>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    // 2^31 less a day of frames at 1000 a second.
    const std::int64_t span = (std::int64_t(1) << 31) - 86400 * 1000;
    // The remainder is at most span - 1, so with a clock past the epoch the result lies between 1
    // and span, never 0.
    return std::int32_t(tenths % span) + 1;
}

Packet TuioFrames::next(const std::vector<Cursor>& cursors) {
    // Room for more cursors than one hand has fingers; oscpack throws rather than overrun.
    char buffer[maxPacketSize];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    stream << osc::BeginBundleImmediate;
    stream << osc::BeginMessage("/tuio/2Dcur") << "source" << source.c_str() << osc::EndMessage;
    // This message goes out even without cursors: an alive with no ids, and no set after it, is
    // what lifts the touches.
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
    // The packet takes 48 bytes: 28 for the padded address, 8 for the padded type tags and 12 for
    // three floats.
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
                // Whatever is neither 'i' nor 's' goes out as the float in real; from a replay
                // file only 'f' gets this far.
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
