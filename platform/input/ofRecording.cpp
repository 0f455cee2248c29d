/*
 * Writes frame input to a recording file and reads it back as size-prefixed OSC packets. On the
 * way out, the main thread builds each packet and send queues it under a mutex; the writing thread
 * writes the queue in order. On the way in, ofRecordingStream checks one packet at a time and
 * ofRecordingReader holds a frame until its number is reached. begin must come before put, and end
 * goes last, since it stops the thread.
 */
#include "ofRecording.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <utility>

#include "ofReporter.h"
#include "ofStandardOutput.h"
#include "ofxOscPacket.h"

namespace {
const char* const headerAddress = "/embertrail/recording";
const char* const endAddress = "/embertrail/end";
const std::int32_t formatVersion = 1;
// The header's and the end's packets carry no frame.
const std::int32_t notAFrame = -1;
// A packet's bytes are read this much at a time, so that a size the file does not back
// allocates no more than it holds.
const std::size_t readChunkBytes = std::size_t(1) << 20;

// Stores size as four big-endian bytes from index at, which must already exist in *bytes; 300
// becomes 0, 0, 1, 44.
void putSize(std::vector<char>* bytes, std::size_t at, std::size_t size) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + std::size_t(i)] = char(size >> (24 - 8 * i));
}

std::vector<char> messagePacket(const char* address, const std::int32_t* values,
                                std::size_t count) {
    // Room for more than is needed, trimmed below. The header's message takes 24 bytes of padded
    // address, 8 of type tags and 16 of values, so 4 + 48 = 52 bytes remain.
    std::vector<char> bytes(4 + 64 + 8 * count);
    osc::OutboundPacketStream packet(bytes.data() + 4, bytes.size() - 4);
    packet << osc::BeginMessage(address);
    for (std::size_t i = 0; i < count; ++i) packet << osc::int32(values[i]);
    packet << osc::EndMessage;
    bytes.resize(4 + packet.Size());
    putSize(&bytes, 0, packet.Size());
    return bytes;
}

// The values of a message at address with exactly count int32 arguments.
bool readInts(const std::vector<char>& packet, const char* address, std::int32_t* values,
              std::size_t count) {
    if (packet.empty() || packet[0] == '#' ||
        ofxOscClassifyMessage(packet.data(), packet.size()) != ofxOscMessageForm::supported) {
        return false;
    }
    // oscpack throws on malformed contents, which counts here as no match. The argument count is
    // compared before TypeTags is read, so with a count above zero the null string never reaches
    // std::string.
    try {
        const osc::ReceivedMessage message(osc::ReceivedPacket(packet.data(), packet.size()));
        // oscpack gives a message with no arguments a null type-tag string.
        if (std::strcmp(message.AddressPattern(), address) != 0 ||
            message.ArgumentCount() != count ||
            std::string(message.TypeTags(), count) != std::string(count, 'i')) {
            return false;
        }
        auto argument = message.ArgumentsBegin();
        for (std::size_t i = 0; i < count; ++i) values[i] = (argument++)->AsInt32Unchecked();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
}  // namespace

std::vector<char> ofRecordingHeaderBytes(const ofRecordingHeader& header) {
    // The cast keeps the seed's 32 bits: 4294967295 travels as -1 and readHeader's cast turns it
    // back.
    const std::int32_t values[] = {formatVersion, std::int32_t(header.seed), header.width,
                                   header.height};
    return messagePacket(headerAddress, values, 4);
}

ofRecordingStream::ofRecordingStream(std::unique_ptr<std::istream> in) : in(std::move(in)) {}

bool ofRecordingStream::fail(std::size_t at, std::string reason) {
    failure = {at, std::move(reason)};
    return false;
}

bool ofRecordingStream::readPacket() {
    packetOffset = offset;
    char size[4];
    in->read(size, 4);
    const std::size_t got = std::size_t(in->gcount());
    // No byte at all means the stream stopped between packets. failure stays empty here, and that
    // is how callers tell a clean end from a fault.
    if (got == 0) return false;
    if (got < 4) return fail(offset, "cut short in a packet's size");
    offset += 4;
    // Read as unsigned, since a plain char of 0x80 or more could be negative and disturb the
    // higher bytes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(size);
    const std::size_t packetSize = std::size_t(bytes[0]) << 24 | std::size_t(bytes[1]) << 16 |
                                   std::size_t(bytes[2]) << 8 | std::size_t(bytes[3]);
    // Refusing zero also guarantees readNext a first byte to look at. A size of exactly 64 MiB
    // still passes.
    if (packetSize == 0 || packetSize % 4 != 0 || packetSize > ofRecordingMaxPacketBytes) {
        return fail(packetOffset, "a packet size of " + std::to_string(packetSize) +
                                      " bytes, not a multiple of four from 4 to " +
                                      std::to_string(ofRecordingMaxPacketBytes));
    }
    packet.clear();
    while (packet.size() < packetSize) {
        const std::size_t start = packet.size();
        const std::size_t chunk = std::min(readChunkBytes, packetSize - start);
        packet.resize(start + chunk);
        in->read(packet.data() + start, std::streamsize(chunk));
        const std::size_t read = std::size_t(in->gcount());
        offset += read;
        if (read < chunk) {
            return fail(offset, "cut short in the packet of " + std::to_string(packetSize) +
                                    " bytes at byte " + std::to_string(packetOffset));
        }
    }
    return true;
}

std::optional<ofRecordingHeader> ofRecordingStream::readHeader() {
    std::int32_t values[4];
    if (!readPacket()) {
        if (failure.reason.empty()) fail(0, "empty, not a recording");
        failure.reason = "not a recording: " + failure.reason;
        return std::nullopt;
    }
    if (!readInts(packet, headerAddress, values, 4)) {
        fail(0, "not a recording: no /embertrail/recording iiii first");
        return std::nullopt;
    }
    if (values[0] != formatVersion) {
        fail(4, "a recording of format " + std::to_string(values[0]) + ", not " +
                    std::to_string(formatVersion));
        return std::nullopt;
    }
    const ofRecordingHeader header{std::uint32_t(values[1]), values[2], values[3]};
    if (header.width < 1 || header.width > ofRecordingMaxSide || header.height < 1 ||
        header.height > ofRecordingMaxSide) {
        fail(4, "a window of " + std::to_string(header.width) + "x" +
                    std::to_string(header.height) + ", each side from 1 to " +
                    std::to_string(ofRecordingMaxSide));
        return std::nullopt;
    }
    return header;
}

ofRecordingStream::Next ofRecordingStream::readNext(ofFrameInput* input) {
    if (!readPacket()) {
        if (!failure.reason.empty()) return Next::error;
        // Without an end packet the count comes from the last frame: frame 41 gives 42, and a
        // recording with no frames gives 1. After an end packet, drawn already holds its number
        // and is kept.
        if (!ended) drawn = lastFrame + 1 > 0 ? lastFrame + 1 : 1;
        return Next::end;
    }
    if (ended) {
        fail(packetOffset, "a packet after the end");
        return Next::error;
    }
    if (packet[0] != '#') {
        std::int32_t framesDrawn = 0;
        // The end's count must exceed the last frame's number: after frame 41, 42 is accepted and
        // 41 refused.
        if (!readInts(packet, endAddress, &framesDrawn, 1) || framesDrawn <= lastFrame) {
            fail(packetOffset, "a packet that is neither a frame nor its end");
            return Next::error;
        }
        ended = true;
        drawn = framesDrawn;
        // Nothing may follow the end.
        ofFrameInput after;
        // With ended set, the inner call returns end or error and never a frame, so this goes one
        // level deep.
        return readNext(&after) == Next::error ? Next::error : Next::end;
    }
    if (const auto error = ofReadFrameInputBytes(packet.data(), packet.size(), input)) {
        // The parser's offset counts from the packet's contents, after the size. A fault at 8 in a
        // packet at byte 52 is reported at 64.
        fail(packetOffset + 4 + error->offset, error->reason);
        return Next::error;
    }
    // lastFrame starts at -1, so this refuses negative frame numbers as well as repeats.
    if (input->frame <= lastFrame) {
        fail(packetOffset, "frame " + std::to_string(input->frame) + " after frame " +
                               std::to_string(lastFrame));
        return Next::error;
    }
    lastFrame = input->frame;
    return Next::frame;
}

std::unique_ptr<ofRecordingReader> ofRecordingReader::open(const std::string& path) {
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!in->is_open()) {
        ofWriteLine(
            ofStandardStream::error,
            ofGetProgramName() + ": " + path + ": byte 0: cannot be read: " + std::strerror(errno));
        return nullptr;
    }
    return open(path, std::unique_ptr<std::istream>(std::move(in)));
}

std::unique_ptr<ofRecordingReader> ofRecordingReader::open(const std::string& name,
                                                           std::unique_ptr<std::istream> in) {
    std::unique_ptr<ofRecordingReader> reader(new ofRecordingReader(name, std::move(in)));
    const auto header = reader->stream.readHeader();
    if (!header) {
        reader->fail();
        return nullptr;
    }
    reader->recorded = *header;
    return reader;
}

ofRecordingReader::ofRecordingReader(std::string path, std::unique_ptr<std::istream> in)
    : path(std::move(path)), stream(std::move(in)) {}

ofFrameInputSource::Step ofRecordingReader::fail() {
    const ofFrameInputError& error = stream.error();
    ofWriteLine(ofStandardStream::error, ofGetProgramName() + ": " + path + ": byte " +
                                             std::to_string(error.offset) + ": " + error.reason);
    return Step::fail;
}

ofFrameInputSource::Step ofRecordingReader::takeFrame(ofFrameInput* input) {
    // Reads one frame ahead. With frames 3 and 7 and an end of 10, the call for frame 0 reads 3,
    // frame 4 reads 7, frame 8 reads the end and frame 10 returns it. Numbers must be asked for
    // one by one: a held frame that was skipped would never match, and nothing after it would be
    // read.
    if (!next && !atEnd) {
        ofFrameInput read;
        switch (stream.readNext(&read)) {
            case ofRecordingStream::Next::frame:
                next = std::move(read);
                break;
            case ofRecordingStream::Next::end:
                atEnd = true;
                break;
            case ofRecordingStream::Next::error:
                return fail();
        }
    }
    if (next && next->frame == input->frame) {
        *input = std::move(*next);
        next.reset();
        return Step::run;
    }
    if (atEnd && input->frame >= stream.framesDrawn()) return Step::end;
    return Step::run;
}

std::unique_ptr<ofRecordingWriter> ofRecordingWriter::open(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        ofWriteLine(ofStandardStream::error, ofGetProgramName() + ": " + path +
                                                 ": cannot be written: " + std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<ofRecordingWriter>(new ofRecordingWriter(path, descriptor));
}

ofRecordingWriter::ofRecordingWriter(std::string path, int descriptor)
    : path(std::move(path)), descriptor(descriptor) {
    writer = std::thread(&ofRecordingWriter::writeUntilStopped, this);
}

ofRecordingWriter::~ofRecordingWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, or the thread could test its wait condition, miss the notification
        // and leave join waiting forever.
        stopping = true;
    }
    wake.notify_one();
    // end may have joined already. The join precedes close because the thread still writes to the
    // descriptor.
    if (writer.joinable()) writer.join();
    ::close(descriptor);
}

void ofRecordingWriter::begin(std::uint32_t seed, int width, int height) {
    begun = true;
    send(ofRecordingHeaderBytes({seed, width, height}), notAFrame);
}

void ofRecordingWriter::put(const ofFrameInput& input) {
    // Four bytes are held open for the size, known only once the input has been appended; 100
    // bytes of input make 104 here, with 100 as the size.
    frameBytes.assign(4, 0);
    ofAppendFrameInputBytes(input, &frameBytes);
    putSize(&frameBytes, 0, frameBytes.size() - 4);
    send(std::move(frameBytes), input.frame);
    frameBytes = {};
}

void ofRecordingWriter::send(std::vector<char>&& bytes, std::int32_t frame) {
    bool tooFarBehind = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (failed || stopping) {
            if (frame >= 0) ++framesLost;
            return;
        }
        // pendingBytes still includes the packet being written at the moment. Going past the limit
        // refuses new packets but leaves the queued ones to be written.
        if (pendingBytes + bytes.size() > ofRecordingMaxPacketBytes) {
            failed = true;
            tooFarBehind = true;
            if (frame >= 0) ++framesLost;
        } else {
            pendingBytes += bytes.size();
            pending.push_back({std::move(bytes), frame});
        }
    }
    // Said with the mutex released, so that the writing thread does not wait for the error stream.
    if (tooFarBehind) {
        ofWriteLine(ofStandardStream::error,
                    ofGetProgramName() + ": " + path + ": recording ended before frame " +
                        std::to_string(frame) + ": the disk fell " +
                        std::to_string(ofRecordingMaxPacketBytes >> 20) + " MiB behind");
        return;
    }
    wake.notify_one();
}

void ofRecordingWriter::end(std::int32_t framesDrawn) {
    // A start that failed before the first frame leaves the file empty rather than headless.
    const std::int32_t value = framesDrawn;
    // Must precede stopping, after which send refuses everything. If the recording has failed, the
    // end packet is refused too, and readNext then takes the count from the last frame.
    if (begun) send(messagePacket(endAddress, &value, 1), notAFrame);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (writer.joinable()) writer.join();
    // The thread has been joined, so framesLost can be read without the mutex.
    if (framesLost > 0) {
        ofWriteLine(ofStandardStream::error, ofGetProgramName() + ": " + path + ": " +
                                                 std::to_string(framesLost) +
                                                 " frames with input were not recorded");
    }
}

void ofRecordingWriter::writeUntilStopped() {
    pthread_setname_np(pthread_self(), "record-write");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !pending.empty(); });
        // Woken with nothing pending means stopping is set; a stop with packets left writes them
        // first.
        if (pending.empty()) return;
        Packet packet = std::move(pending.front());
        pending.pop_front();
        // Unlocked during the write, so that send can queue while the disk is slow.
        lock.unlock();
        std::size_t done = 0;
        int error = 0;
        // write may take only part of the bytes, so the loop carries on from done. A result of
        // zero is treated as a full disk.
        while (done < packet.bytes.size()) {
            const ssize_t wrote =
                ::write(descriptor, packet.bytes.data() + done, packet.bytes.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error = wrote < 0 ? errno : ENOSPC;
                break;
            }
            done += std::size_t(wrote);
        }
        if (error == 0) {
            written += done;
        } else {
            stopRecording(std::strerror(error));
        }
        lock.lock();
        pendingBytes -= packet.bytes.size();
        if (error != 0) {
            // From here send refuses packets. Those queued while the error was being handled are
            // counted below with the rest.
            failed = true;
            // What is still waiting was never written either.
            if (packet.frame != notAFrame) ++framesLost;
            for (const Packet& lost : pending) framesLost += lost.frame != notAFrame ? 1 : 0;
            pending.clear();
            pendingBytes = 0;
        }
    }
}

// With 52 bytes of whole packets and 40 of the next one written, the file goes back to 52. The
// file position stays past the cut, so nothing may be written afterwards; failed and the emptied
// queue see to that.
void ofRecordingWriter::stopRecording(const std::string& reason) {
    // A frame cut in half would make the whole file unreadable past its header.
    if (ftruncate(descriptor, off_t(written)) != 0) {
        // A device such as /dev/full has no length to cut; nothing was kept there anyway.
    }
    ofWriteLine(ofStandardStream::error, ofGetProgramName() + ": " + path +
                                             ": recording ended after " + std::to_string(written) +
                                             " bytes: " + reason);
}
