// The recording target: its seeds and every recording that ever found a fault in the reader,
// replayed without libFuzzer. In the sanitizer builds a fault in any of them fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "recording_target.h"
#include "replay_inputs.h"

namespace {

namespace fs = std::filesystem;
using fuzzinputs::bytesOf;
using fuzzinputs::inputsIn;
using fuzzinputs::startsWith;

// The input runs with every rule kept, and does what the start of its name says.
void expectWhatItsNameSays(const fs::path& input) {
    const std::string name = input.filename().string();
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = bytesOf(input);
    const RecordingOutcome outcome = runRecording(bytes.data(), bytes.size());
    EXPECT_EQ(outcome.brokenRule, "");
    if (startsWith(name, "accepted-")) {
        EXPECT_TRUE(outcome.headerRead);
        EXPECT_TRUE(outcome.endedCleanly);
        EXPECT_EQ(outcome.replayStep, 1) << "the replay did not end where the recording did";
        EXPECT_GT(outcome.framesRun, 0);
    }
    if (startsWith(name, "refused-")) {
        EXPECT_FALSE(outcome.endedCleanly);
        EXPECT_NE(outcome.replayStep, 1);
    }
}

TEST(RecordingReplay, EverySeedDoesWhatItsNameSays) {
    const std::vector<fs::path> seeds = inputsIn(FUZZ_RECORDING_CORPUS_DIR);
    ASSERT_GE(seeds.size(), 15u);
    for (const fs::path& seed : seeds) expectWhatItsNameSays(seed);
}

TEST(RecordingReplay, EveryKindOfInputIsReadAndReplayedToTheRecordingsEnd) {
    const std::vector<std::uint8_t> bytes =
        bytesOf(fs::path(FUZZ_RECORDING_CORPUS_DIR) / "accepted-every-kind");
    const RecordingOutcome outcome = runRecording(bytes.data(), bytes.size());
    EXPECT_EQ(outcome.framesRead, 4u);
    EXPECT_EQ(outcome.pointerEvents, 4u);
    EXPECT_EQ(outcome.messages, 5u);
    // The recording ran nine frames: the replay draws nine and ends before the tenth.
    EXPECT_EQ(outcome.framesRun, 9);
}

TEST(RecordingReplay, EveryRegressionInputRunsCleanly) {
    for (const fs::path& input : inputsIn(FUZZ_RECORDING_REGRESSIONS_DIR)) {
        expectWhatItsNameSays(input);
    }
}

}  // namespace
