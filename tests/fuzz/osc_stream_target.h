#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

//! What a run of datagrams, updates, redraws and presses did to one scene.
struct OscStreamOutcome {
    //! Datagrams handed to the receiver, repeats included.
    std::size_t datagramsFed = 0;
    std::size_t bytesFed = 0;
    //! Messages the datagrams brought: queued, or dropped (at the queue's bound, or for an
    //! argument of a type the record cannot hold).
    std::size_t messagesArrived = 0;
    std::size_t messagesDropped = 0;
    //! Messages the updates found waiting and took.
    std::size_t messagesDrained = 0;
    //! The most messages one update found waiting.
    std::size_t largestBacklog = 0;
    //! Still queued at the end, discarded with the receiver.
    std::size_t messagesLeft = 0;
    //! The longest trail any update left, before it was cleared.
    std::size_t longestTrail = 0;
    int updates = 0;
    //! Redraws asked for, and frames the recording backend saw ended.
    int draws = 0;
    int framesDrawn = 0;
    int presses = 0;
    //! Times the trail outgrew the bound that keeps a fuzzing process's memory bounded, and
    //! the scene was cleared as a press clears it.
    int clears = 0;
    //! The scene at the end.
    std::size_t trailPoints = 0;
    std::size_t particles = 0;
    bool tilted = false;
    //! The first rule of the receive path that the run broke; empty when every one held.
    std::string brokenRule;
};

//! Whole-stream inputs: the largest trail the run keeps before it clears the scene, and the
//! most datagram bytes one input may feed, so that no input takes long or holds much memory.
constexpr std::size_t oscStreamTrailBound = 1000;
constexpr std::size_t oscStreamByteBudget = std::size_t(4) << 20;

//! Runs one input as a stream through one scene: one testApp and its receiver for the whole
//! input, fed on this thread. The input is a series of steps, each a control byte c and what
//! follows it; c % 8 chooses:
//!   0    a datagram: a big-endian 16-bit length, then that many bytes (as many as are left),
//!        cut to the receive buffer when fed, from sender (c / 8) % 4 of four fixed ones;
//!   1    the last datagram again, from the same sender, 1 + 8 × (c / 8) times (1 to 249);
//!   2    an update (an idle turn: the drain, the motion step);
//!   3    a redraw through the recording backend;
//!   4    a press and release, as the window system hands them on;
//!   5-7  an update, then a redraw.
//! Datagrams past the byte budget are not fed; a datagram step with less than its length left
//! ends the input. After each step the run checks the receive path's rules (brokenRule).
//! Standard output is discarded meanwhile. Main thread; not reentrant.
OscStreamOutcome runOscStream(const std::uint8_t* data, std::size_t size);
