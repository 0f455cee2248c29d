// The stream target: its steps, the scene it carries from datagram to datagram, the queue's
// bound reached through it, and the replay of its seeds and of every input that ever found a
// fault. In the sanitizer builds a fault in any of them fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ofxOscMessageQueue.h"
#include "osc_packets.h"
#include "osc_stream_target.h"
#include "replay_inputs.h"
#include "testApp.h"

namespace {

namespace fs = std::filesystem;
using fuzzinputs::bytesOf;
using fuzzinputs::inputsIn;
using fuzzinputs::startsWith;
using namespace oscpackets;

// The steps of a stream input.
std::string datagram(const std::string& bytes, int sender = 0) {
    return std::string(1, char(8 * sender)) + char(bytes.size() >> 8) + char(bytes.size() & 255) +
           bytes;
}

// The last datagram fed again: 1 + 8 × k times, k from 0 to 31.
std::string again(int times) {
    EXPECT_EQ((times - 1) % 8, 0) << times;
    return std::string(1, char(8 * ((times - 1) / 8) + 1));
}

const std::string update = "\x02";
const std::string draw = "\x03";
const std::string press = "\x04";
const std::string frame = "\x05";

OscStreamOutcome run(const std::string& input) {
    return runOscStream(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

OscStreamOutcome replayFile(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = bytesOf(path);
    return runOscStream(bytes.data(), bytes.size());
}

std::string tilt(float q, float w, float e) {
    return message("/msaremote/accelerometer", "fff", f32(q) + f32(w) + f32(e));
}

// An accelerometer message of at least size bytes, or the least more that its layout allows;
// its floats past the third read by no one.
std::string tiltOfSize(std::size_t size) {
    std::string arguments = f32(0.01f) + f32(0.01f) + f32(0.01f);
    for (;;) {
        const std::string m =
            message("/msaremote/accelerometer", std::string(arguments.size() / 4, 'f'), arguments);
        if (m.size() >= size) return m;
        arguments += f32(0.01f);
    }
}

// A bundle of as many cursor "set" messages as fit in 4096 bytes.
std::string fullBundleOfCursors(std::size_t* cursors) {
    std::string bytes = bundle({});
    *cursors = 0;
    for (;;) {
        const std::string element = tuioSet(std::int32_t(*cursors), 0.5f, 0.5f);
        if (bytes.size() + 4 + element.size() > 4096) return bytes;
        bytes += word(std::uint32_t(element.size())) + element;
        ++*cursors;
    }
}

TEST(FuzzStream, StepsReadAsTheirControlBytesSay) {
    const std::string cursor = tuioSet(1, 0.5f, 0.5f);
    ASSERT_EQ(tiltOfSize(4096).size(), 4096u);
    ASSERT_GT(tiltOfSize(4099).size(), 4098u);
    struct Case {
        const char* what;
        std::string input;
        std::size_t fed;
        std::size_t arrived;
        int updates;
        int draws;
        int presses;
        std::size_t trail;
    };
    const Case cases[] = {
        {"nothing", "", 0, 0, 0, 0, 0, 0},
        {"a datagram and an update", datagram(cursor) + update, 1, 1, 1, 0, 0, 1},
        {"a length past the input's end, cut to what is left",
         std::string("\0\xff\xff", 3) + cursor, 1, 1, 0, 0, 0, 0},
        {"less than a length left ends the input", update + std::string("\0\x05", 2), 0, 0, 1, 0, 0,
         0},
        {"a repeat before any datagram", "\x01" + update, 0, 0, 1, 0, 0, 0},
        {"a repeat count from the control byte", datagram(cursor) + again(25) + update, 26, 26, 1,
         0, 0, 26},
        {"the sender from the control byte", datagram(cursor, 3) + again(9) + update, 10, 10, 1, 0,
         0, 10},
        {"an update, a redraw, a press, frames", "\x02\x03\x04\x05\x06\x07\x0a", 0, 0, 5, 4, 1, 0},
        {"a press before the first frame, dropped", datagram(cursor) + update + press, 1, 1, 1, 0,
         1, 1},
        {"a press after a frame", datagram(cursor) + frame + press, 1, 1, 1, 1, 1, 0},
        {"a 4096-byte datagram, in full", datagram(tiltOfSize(4096)), 1, 1, 0, 0, 0, 0},
        {"a longer datagram, cut short and so malformed", datagram(tiltOfSize(4099)), 1, 0, 0, 0, 0,
         0},
        {"repeats past the byte budget",
         datagram(tiltOfSize(4096)) + again(249) + again(249) + again(249) + again(249) +
             again(249),
         oscStreamByteBudget / 4096, oscStreamByteBudget / 4096, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OscStreamOutcome outcome = run(c.input);
        EXPECT_EQ(outcome.brokenRule, "");
        EXPECT_EQ(outcome.datagramsFed, c.fed);
        EXPECT_EQ(outcome.messagesArrived, c.arrived);
        EXPECT_EQ(outcome.updates, c.updates);
        EXPECT_EQ(outcome.draws, c.draws);
        EXPECT_EQ(outcome.framesDrawn, c.draws);
        EXPECT_EQ(outcome.presses, c.presses);
        EXPECT_EQ(outcome.trailPoints, c.trail);
    }
}

TEST(FuzzStream, TheSceneCarriesOverFromDatagramToDatagramAndFrameToFrame) {
    std::string input;
    for (int i = 0; i < 7; ++i)
        input += datagram(tuioSet(i, 0.1f * float(i), 0.5f), i % 4) + update;
    // The tilt stays through frames without messages; the last cursor is never taken.
    input += datagram(tilt(0.05f, 0, 0), 2) + update + draw + update + frame;
    input += datagram(tuioSet(9, 0.5f, 0.5f));
    const OscStreamOutcome outcome = run(input);
    EXPECT_EQ(outcome.brokenRule, "");
    EXPECT_EQ(outcome.datagramsFed, 9u);
    EXPECT_EQ(outcome.messagesArrived, 9u);
    EXPECT_EQ(outcome.messagesDrained, 8u);
    EXPECT_EQ(outcome.messagesLeft, 1u);
    EXPECT_EQ(outcome.largestBacklog, 1u);
    EXPECT_EQ(outcome.trailPoints, 7u);
    EXPECT_EQ(outcome.longestTrail, 7u);
    EXPECT_EQ(outcome.particles, 35u);
    EXPECT_TRUE(outcome.tilted);
    EXPECT_EQ(outcome.updates, 10);
    EXPECT_EQ(outcome.framesDrawn, 2);
    EXPECT_EQ(outcome.clears, 0);
}

TEST(FuzzStream, AFullQueueDropsTheRestAndUpdatesTakeEveryMessageItKeptAFramesShareEach) {
    std::size_t perDatagram = 0;
    const std::string dense = fullBundleOfCursors(&perDatagram);
    ASSERT_GT(perDatagram, 60u);
    std::string input = datagram(dense);
    // Well past the queue's bound, within the byte budget.
    const int repeats = 3;
    for (int i = 0; i < repeats; ++i) input += again(249);
    const std::size_t sent = perDatagram * (1 + 249 * repeats);
    ASSERT_LE(dense.size() * (1 + 249 * repeats), oscStreamByteBudget);
    const int updates = int(ofxOscMaxQueuedMessages / oscMessagesPerFrame);
    for (int i = 0; i < updates; ++i) input += update;
    // Once drained, the queue takes messages again.
    input += datagram(tuioSet(1, 0.25f, 0.25f)) + frame;

    const OscStreamOutcome outcome = run(input);
    EXPECT_EQ(outcome.brokenRule, "");
    EXPECT_EQ(outcome.messagesArrived, sent + 1);
    EXPECT_GT(outcome.messagesDropped, 0u);
    EXPECT_GT(outcome.largestBacklog, 2000u);
    EXPECT_EQ(outcome.largestBacklog + outcome.messagesDropped, sent);
    EXPECT_EQ(outcome.largestBacklog, ofxOscMaxQueuedMessages);
    EXPECT_EQ(outcome.messagesDrained, outcome.largestBacklog + 1);
    // Every message the queue kept was a cursor, a frame's share laid in each update before
    // its clear.
    EXPECT_EQ(outcome.longestTrail, oscMessagesPerFrame);
    EXPECT_EQ(outcome.clears, updates);
    EXPECT_EQ(outcome.trailPoints, 1u);
    EXPECT_EQ(outcome.messagesLeft, 0u);
}

// The input is replayed, keeps every rule, and does what the start of its name says; a seed's
// name always says something.
void expectWhatItsNameSays(const fs::path& input, bool isSeed) {
    const std::string name = input.filename().string();
    SCOPED_TRACE(name);
    const OscStreamOutcome outcome = replayFile(input);
    EXPECT_EQ(outcome.brokenRule, "");
    EXPECT_EQ(outcome.framesDrawn, outcome.draws);
    if (startsWith(name, "frames-")) {
        EXPECT_GT(outcome.draws, 0);
        EXPECT_GT(outcome.trailPoints, 0u);
        EXPECT_EQ(outcome.messagesDropped, 0u);
    } else if (startsWith(name, "mixed-")) {
        // Bad datagrams between good ones stop none of the good ones.
        EXPECT_GT(outcome.trailPoints, 0u);
        EXPECT_TRUE(outcome.tilted);
    } else if (startsWith(name, "backlog-")) {
        EXPECT_GE(outcome.largestBacklog, 1000u);
        EXPECT_EQ(outcome.messagesDropped, 0u);
        EXPECT_GT(outcome.clears, 0);
    } else if (startsWith(name, "full-")) {
        EXPECT_GT(outcome.messagesDropped, 0u);
        // Taken again once the full queue was drained.
        EXPECT_GT(outcome.messagesDrained, outcome.largestBacklog);
    } else if (startsWith(name, "leftover-")) {
        EXPECT_GT(outcome.messagesLeft, 0u);
    } else if (isSeed) {
        ADD_FAILURE() << "a seed's name starts with what it must do";
    }
}

TEST(FuzzStreamReplay, EverySeedDoesWhatItsNameSays) {
    const std::vector<fs::path> seeds = inputsIn(FUZZ_STREAM_CORPUS_DIR);
    ASSERT_GE(seeds.size(), 10u);
    for (const fs::path& seed : seeds) expectWhatItsNameSays(seed, true);
}

TEST(FuzzStreamReplay, EveryRegressionInputKeepsEveryRule) {
    const std::vector<fs::path> regressions = inputsIn(FUZZ_STREAM_REGRESSIONS_DIR);
    // One fault's input at least is kept there, so that this replay can fail at all.
    ASSERT_FALSE(regressions.empty()) << "no input kept in " << FUZZ_STREAM_REGRESSIONS_DIR;
    for (const fs::path& input : regressions) expectWhatItsNameSays(input, false);
}

}  // namespace
