// libFuzzer's entry: each input is a recording file, read whole and replayed into a scene. A
// broken rule of the reader is a fault like a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "recording_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RecordingOutcome outcome = runRecording(data, size);
    if (!outcome.brokenRule.empty()) {
        std::fprintf(stderr, "recording_fuzzer: broken rule: %s\n", outcome.brokenRule.c_str());
        std::abort();
    }
    return 0;
}
