// libFuzzer's entry: each input is one datagram.
#include <cstddef>
#include <cstdint>

#include "osc_packet_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runOscPacket(data, size);
    return 0;
}
