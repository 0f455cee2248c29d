#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What embertrail-remote sends, as OSC 1.0 packets in memory; the socket lives in main.cpp.
namespace remote {

//! One TUIO 1.1 2D cursor: session id, normalised position, velocity per second, acceleration.
struct Cursor {
    std::int32_t id = 1;
    float x = 0;
    float y = 0;
    float velocityX = 0;
    float velocityY = 0;
    float acceleration = 0;
};

//! One OSC argument of a type embertrail reads: int32 ('i'), float32 ('f') or string ('s').
struct Argument {
    char type = 'f';
    std::int32_t integer = 0;
    float real = 0;
    std::string text;
};

//! An OSC message to send on its own.
struct Message {
    std::string address;
    std::vector<Argument> arguments;
};

using Packet = std::vector<char>;

//! The largest packet embertrail's receiver takes whole.
constexpr std::size_t maxPacketSize = 4096;

//! Builds the TUIO 1.1 "/tuio/2Dcur" stream: one bundle per frame with source, alive, a set
//! per cursor and fseq, the frame numbers counting up from firstFrame.
class TuioFrames {
public:
    //! source names the sender in the "name@address" form of TUIO 1.1.
    explicit TuioFrames(std::string source, std::int32_t firstFrame = 1);
    //! The bundle for the next frame; an empty list of cursors tells that every touch ended.
    Packet next(const std::vector<Cursor>& cursors);
    //! The fseq that the next frame will carry.
    std::int32_t nextFrameNumber() const { return frameNumber; }

private:
    std::string source;
    std::int32_t frameNumber = 1;
};

//! A first frame number later than any frame of an earlier run of this process: the system
//! clock in tenths of a millisecond, which runs ten times faster than the fastest stroke (1000
//! frames a second) counts its frames, and wraps every two and a half days, a jump back that a
//! TUIO client takes as a new tracker. It leaves room for a day of frames before int32's end.
std::int32_t frameNumberFromClock();

//! "/msaremote/accelerometer" with the three tilt values, as a phone remote sends it.
Packet accelerometerPacket(float q, float w, float e);

//! Any message as one packet; throws std::runtime_error when it does not fit in maxPacketSize.
Packet messagePacket(const Message& message);

}  // namespace remote
