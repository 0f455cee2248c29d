#pragma once

#include <cstddef>
#include <cstdint>

//! What one datagram did to a fresh scene.
struct OscPacketOutcome {
    std::size_t trailPoints = 0;
    std::size_t particles = 0;
    //! Whether the tilt values changed from 0.
    bool tilted = false;
    //! Frames drawn through the recording backend: 1 unless the path broke.
    int framesDrawn = 0;
};

//! Hands bytes, cut to the receive buffer as a datagram would be, to the receiver's packet path
//! exactly as its receive thread does; then one idle turn of the frame cycle (the drain into a
//! fresh scene, the motion step) and one redraw through the recording backend. Standard output
//! is discarded meanwhile. Main thread; not reentrant.
OscPacketOutcome runOscPacket(const std::uint8_t* data, std::size_t size);
