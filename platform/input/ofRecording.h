#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ofFrameInput.h"

// A recording is a stream of OSC packets, each preceded by its size as a big-endian int32
// (OSC 1.0's stream framing): first the message "/embertrail/recording" ,iiii with the
// format's version (1), the generator's seed (its 32 bits), the window's width and height;
// then one bundle per frame that had input (ofAppendFrameInputBytes), frame numbers rising;
// and, when the run ended normally, the message "/embertrail/end" ,i with the number of
// frames drawn.

//! The largest packet a recording may hold: a frame's bundle under a flood of several seconds'
//! messages is a few megabytes.
constexpr std::size_t ofRecordingMaxPacketBytes = std::size_t(64) << 20;
//! The largest side of a recorded window.
constexpr int ofRecordingMaxSide = 16384;

//! What a recording starts with.
struct ofRecordingHeader {
    std::uint32_t seed = 0;
    int width = 0;
    int height = 0;
};

//! The header packet's bytes, with their size before them. Any thread.
std::vector<char> ofRecordingHeaderBytes(const ofRecordingHeader& header);

//! Reads a recording packet by packet, checking everything it holds. What is wrong is said as
//! the byte offset in the stream where it is, and a reason.
class ofRecordingStream {
public:
    //! Reads from in, which it keeps.
    explicit ofRecordingStream(std::unique_ptr<std::istream> in);

    //! The header; nothing, with error() set, when the stream does not start with one.
    std::optional<ofRecordingHeader> readHeader();
    //! What comes next after the header.
    enum class Next { frame, end, error };
    //! The next frame's input into *input, or the end: the end packet (framesDrawn() then
    //! says how many) or the stream's end on a packet's boundary (framesDrawn() then one more
    //! than the last frame's number). Frames must rise. Never reads a packet of more than
    //! ofRecordingMaxPacketBytes, and holds no more than what the stream really has.
    Next readNext(ofFrameInput* input);
    //! How many frames the recording ran, once readNext has said end.
    std::int32_t framesDrawn() const { return drawn; }
    //! What is wrong and where, once a read has failed.
    const ofFrameInputError& error() const { return failure; }

private:
    //! The next packet's bytes into packet; false at the stream's end on a boundary (error
    //! not set) or at a fault (error set).
    bool readPacket();
    bool fail(std::size_t offset, std::string reason);

    std::unique_ptr<std::istream> in;
    std::size_t offset = 0;
    std::size_t packetOffset = 0;
    std::vector<char> packet;
    std::int32_t lastFrame = -1;
    bool ended = false;
    std::int32_t drawn = 0;
    ofFrameInputError failure;
};

//! Each frame's input from a recording file, at its frame; the performance ends when the
//! recording did. Main thread.
class ofRecordingReader : public ofFrameInputSource {
public:
    //! Opens path and reads its header; nothing, with the reason said on the error stream
    //! naming the file and the offset, when that fails.
    static std::unique_ptr<ofRecordingReader> open(const std::string& path);
    //! The same over a stream in, named name in what it says.
    static std::unique_ptr<ofRecordingReader> open(const std::string& name,
                                                   std::unique_ptr<std::istream> in);

    const ofRecordingHeader& header() const { return recorded; }
    bool live() const override { return false; }
    Step takeFrame(ofFrameInput* input) override;

private:
    ofRecordingReader(std::string path, std::unique_ptr<std::istream> in);
    Step fail();

    std::string path;
    ofRecordingStream stream;
    ofRecordingHeader recorded;
    // The next frame read and not yet reached, or the end.
    std::optional<ofFrameInput> next;
    bool atEnd = false;
};

//! Writes each frame's input to a recording file on a thread of its own, so that a frame never
//! waits for the disk. A write that fails (a full disk) or a disk that falls
//! ofRecordingMaxPacketBytes behind ends the recording after its last whole frame, with a line
//! on the error stream; the frames not recorded after that are counted and said at the end.
class ofRecordingWriter : public ofFrameInputSink {
public:
    //! Creates or empties path; nothing, said on the error stream, when it cannot. Main thread.
    static std::unique_ptr<ofRecordingWriter> open(const std::string& path);
    //! Writes what is left and stops the thread. Main thread.
    ~ofRecordingWriter() override;

    void begin(std::uint32_t seed, int width, int height) override;
    void put(const ofFrameInput& input) override;
    //! Writes the end packet, waits until everything is written and says what was not.
    void end(std::int32_t framesDrawn) override;

private:
    ofRecordingWriter(std::string path, int descriptor);
    //! Hands one whole packet, with its size before it, to the writing thread. Main thread.
    void send(std::vector<char>&& bytes, std::int32_t frame);
    //! Writes packets until told to stop with nothing left. The writing thread.
    void writeUntilStopped();
    //! Ends the recording after its last whole packet. The writing thread.
    void stopRecording(const std::string& reason);

    struct Packet {
        std::vector<char> bytes;
        std::int32_t frame;
    };

    std::string path;
    int descriptor;
    std::mutex mutex;
    std::condition_variable wake;
    // Under the mutex: the packets not written yet, their bytes, and whether to stop.
    std::deque<Packet> pending;
    std::size_t pendingBytes = 0;
    bool stopping = false;
    bool failed = false;
    // Frames with input not recorded: under the mutex.
    std::size_t framesLost = 0;
    // The main thread's: whether the header went, and the buffer a frame is built in.
    bool begun = false;
    std::vector<char> frameBytes;
    // The writing thread's: how much of the file is whole packets.
    std::size_t written = 0;
    std::thread writer;
};
