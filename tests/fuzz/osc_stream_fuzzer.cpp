// libFuzzer's entry: each input is a stream of datagrams, updates, redraws and presses through
// one scene. A broken rule of the receive path is a fault like a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "osc_stream_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OscStreamOutcome outcome = runOscStream(data, size);
    if (!outcome.brokenRule.empty()) {
        std::fprintf(stderr, "osc_stream_fuzzer: broken rule: %s\n", outcome.brokenRule.c_str());
        std::abort();
    }
    return 0;
}
