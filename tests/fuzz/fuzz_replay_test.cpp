// Replays the seed corpus and every input that ever found a fault through the fuzz target,
// without libFuzzer: in the sanitizer builds a fault in any of them fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "osc_packet_target.h"
#include "replay_inputs.h"

namespace {

namespace fs = std::filesystem;
using fuzzinputs::bytesOf;
using fuzzinputs::inputsIn;
using fuzzinputs::startsWith;

OscPacketOutcome replay(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = bytesOf(path);
    return runOscPacket(bytes.data(), bytes.size());
}

// The input is replayed, and does what the start of its name says, if it says anything.
void expectWhatItsNameSays(const fs::path& input) {
    const std::string name = input.filename().string();
    SCOPED_TRACE(name);
    const OscPacketOutcome outcome = replay(input);
    EXPECT_EQ(outcome.framesDrawn, 1);
    if (startsWith(name, "malformed-") || startsWith(name, "unsupported-") ||
        startsWith(name, "ignored-")) {
        EXPECT_EQ(outcome.trailPoints, 0u);
        EXPECT_EQ(outcome.particles, 0u);
        EXPECT_FALSE(outcome.tilted);
    }
    if (startsWith(name, "tuio-")) {
        EXPECT_GT(outcome.trailPoints, 0u);
        EXPECT_EQ(outcome.particles, 5 * outcome.trailPoints);
    }
    if (startsWith(name, "tilt-")) {
        EXPECT_TRUE(outcome.tilted);
    }
}

TEST(FuzzReplay, EverySeedDoesWhatItsNameSays) {
    const std::vector<fs::path> seeds = inputsIn(FUZZ_CORPUS_DIR);
    ASSERT_GE(seeds.size(), 40u);
    for (const fs::path& seed : seeds) expectWhatItsNameSays(seed);
}

TEST(FuzzReplay, TheLargestPacketsAreHandledInFull) {
    const fs::path bundlePath = fs::path(FUZZ_CORPUS_DIR) / "tuio-largest-bundle";
    const std::vector<std::uint8_t> bytes = bytesOf(bundlePath);
    ASSERT_EQ(bytes.size(), 4096u);
    const std::string text(bytes.begin(), bytes.end());
    std::size_t cursors = 0;
    for (std::size_t at = text.find("/tuio/2Dcur"); at != std::string::npos;
         at = text.find("/tuio/2Dcur", at + 1)) {
        ++cursors;
    }
    // Every "set" of the bundle lays its point, the last one, at the packet's end, included.
    EXPECT_GT(cursors, 60u);
    EXPECT_EQ(replay(bundlePath).trailPoints, cursors);

    const fs::path messagePath = fs::path(FUZZ_CORPUS_DIR) / "tilt-largest-message";
    ASSERT_EQ(bytesOf(messagePath).size(), 4096u);
    EXPECT_TRUE(replay(messagePath).tilted);
}

TEST(FuzzReplay, EveryRegressionInputRunsCleanly) {
    const std::vector<fs::path> regressions = inputsIn(FUZZ_REGRESSIONS_DIR);
    // One fault's input at least is kept there, so that this replay can fail at all.
    ASSERT_FALSE(regressions.empty()) << "no input kept in " << FUZZ_REGRESSIONS_DIR;
    for (const fs::path& input : regressions) expectWhatItsNameSays(input);
}

}  // namespace
