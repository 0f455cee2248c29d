#pragma once

#include <osc/OscOutboundPacketStream.h>

#include <string>

// The datagrams the benchmarks send: what a phone remote and a TUIO tracker put on the wire.
namespace benchpackets {

inline std::string bytesOf(const osc::OutboundPacketStream& stream) {
    return std::string(stream.Data(), stream.Size());
}

//! One "/msaremote/accelerometer" message with three floats.
inline std::string accelerometer(float x, float y, float z) {
    char buffer[256];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    stream << osc::BeginMessage("/msaremote/accelerometer") << x << y << z << osc::EndMessage;
    return bytesOf(stream);
}

//! One bare "/tuio/2Dcur" "set" message for cursor id at (x, y), not in a bundle.
inline std::string cursorSet(int id, float x, float y) {
    char buffer[256];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    stream << osc::BeginMessage("/tuio/2Dcur") << "set" << osc::int32(id) << x << y << 0.0f << 0.0f
           << 0.0f << osc::EndMessage;
    return bytesOf(stream);
}

//! One TUIO frame as trackers send it: a bundle of "source", "alive", "set" and "fseq".
inline std::string cursorFrame(int id, float x, float y, int frame) {
    char buffer[1024];
    osc::OutboundPacketStream stream(buffer, sizeof buffer);
    stream << osc::BeginBundleImmediate;
    stream << osc::BeginMessage("/tuio/2Dcur") << "source"
           << "embertrail-bench" << osc::EndMessage;
    stream << osc::BeginMessage("/tuio/2Dcur") << "alive" << osc::int32(id) << osc::EndMessage;
    stream << osc::BeginMessage("/tuio/2Dcur") << "set" << osc::int32(id) << x << y << 0.0f << 0.0f
           << 0.0f << osc::EndMessage;
    stream << osc::BeginMessage("/tuio/2Dcur") << "fseq" << osc::int32(frame) << osc::EndMessage;
    stream << osc::EndBundle;
    return bytesOf(stream);
}

//! Messages in one cursorFrame.
constexpr int messagesPerFrame = 4;

}  // namespace benchpackets
