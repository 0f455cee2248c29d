/*
 * Checks one recording in two passes that share a RecordingOutcome, each over its own stream on
 * the same bytes. The first pulls frames straight from the stream reader and records any broken
 * rule, which skips the second. The second installs a recorded input source for the program and
 * turns the scene's frame cycle, which the source stops by writing its last step into the outcome.
 * The two results are then held against each other.
 */
#include "recording_target.h"

#include <memory>
#include <sstream>
#include <vector>

#include "fuzz_scene.h"
#include "ofAppRunner.h"
#include "ofRecording.h"

namespace {

// The trail past which the scene is cleared, so that a fuzzing process's memory stays bounded.
const std::size_t trailBound = 1000;

// The string copies the bytes, zeros included, so the stream does not depend on data staying
// alive.
std::unique_ptr<std::istream> streamOf(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<std::istringstream>(
        std::string(reinterpret_cast<const char*>(data), size));
}

void readWhole(const std::uint8_t* data, std::size_t size, RecordingOutcome& outcome) {
    ofRecordingStream stream(streamOf(data, size));
    if (!stream.readHeader()) {
        if (stream.error().offset > size) outcome.brokenRule = "a header fault past the end";
        if (stream.error().reason.empty()) outcome.brokenRule = "a header fault without reason";
        return;
    }
    outcome.headerRead = true;
    ofFrameInput input;
    // Starting at -1 lets frame 0 come first and lets a recording without input end at 0 frames
    // drawn. After input for frame 8, the end must count at least 9.
    std::int32_t last = -1;
    for (;;) {
        const ofRecordingStream::Next next = stream.readNext(&input);
        if (next == ofRecordingStream::Next::error) {
            if (stream.error().offset > size) outcome.brokenRule = "a fault past the end";
            if (stream.error().reason.empty()) outcome.brokenRule = "a fault without reason";
            return;
        }
        if (next == ofRecordingStream::Next::end) {
            outcome.endedCleanly = true;
            if (stream.framesDrawn() <= last) outcome.brokenRule = "an end before the last frame";
            return;
        }
        ++outcome.framesRead;
        outcome.pointerEvents += input.pointer.size();
        outcome.messages += input.messages.size();
        if (input.frame <= last) {
            outcome.brokenRule = "frames that do not rise";
            return;
        }
        last = input.frame;
        // What is read is what would be written: its bytes read back the same.
        std::vector<char> bytes;
        // Bytes are compared, not fields, so a NaN, unequal to itself, raises no false alarm. A
        // true result from the read below means it failed.
        ofAppendFrameInputBytes(input, &bytes);
        ofFrameInput again;
        std::vector<char> bytesAgain;
        if (ofReadFrameInputBytes(bytes.data(), bytes.size(), &again)) {
            outcome.brokenRule = "a frame written again that does not read back";
            return;
        }
        ofAppendFrameInputBytes(again, &bytesAgain);
        if (bytesAgain != bytes) {
            outcome.brokenRule = "a frame that reads back otherwise";
            return;
        }
    }
}

// Tells the run how the replay's frames went, in front of the reader.
class WatchedReader : public ofFrameInputSource {
public:
    // step refers to the outcome's replayStep, which must outlive this source.
    WatchedReader(std::unique_ptr<ofRecordingReader> reader, int& step)
        : reader(std::move(reader)), step(step) {}
    bool live() const override { return false; }
    Step takeFrame(ofFrameInput* input) override {
        const Step taken = reader->takeFrame(input);
        if (taken == Step::end) step = 1;
        if (taken == Step::fail) step = 2;
        return taken;
    }

private:
    std::unique_ptr<ofRecordingReader> reader;
    int& step;
};

void replay(const std::uint8_t* data, std::size_t size, RecordingOutcome& outcome) {
    FuzzScene scene;
    std::unique_ptr<ofRecordingReader> reader = ofRecordingReader::open("input", streamOf(data, size));
    if (!reader) return;
    ofSetFrameInputSource(std::make_unique<WatchedReader>(std::move(reader), outcome.replayStep));
    // Under a recorded source it opens no socket: the port is never bound.
    scene.app.receiver.setup(12345);
    // The step is looked at again after idle, so the frame that meets the end is neither drawn nor
    // counted. A recording of 64 frames uses up the budget before its end is met and leaves
    // replayStep at 0.
    for (int frame = 0; frame < recordingFrameBudget && outcome.replayStep == 0; ++frame) {
        scene.idle();
        if (outcome.replayStep != 0) break;
        scene.display();
        ++outcome.framesRun;
        if (scene.app.pts.size() > trailBound) scene.app.mousePressed(0, 0, 0);
    }
    // The source is taken out before returning, as it still refers to this run's outcome.
    ofSetFrameInputSource(nullptr);
}

}  // namespace

RecordingOutcome runRecording(const std::uint8_t* data, std::size_t size) {
    RecordingOutcome outcome;
    readWhole(data, size, outcome);
    if (outcome.brokenRule.empty()) replay(data, size, outcome);
    if (outcome.brokenRule.empty() && outcome.headerRead && outcome.replayStep == 2 &&
        outcome.endedCleanly && outcome.framesRun < recordingFrameBudget) {
        outcome.brokenRule = "a replay that failed on a recording the reader took whole";
    }
    return outcome;
}
