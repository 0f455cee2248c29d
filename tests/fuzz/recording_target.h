#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

//! What a run of one recording's bytes did.
struct RecordingOutcome {
    //! Whether the header was read, and then how the stream ended.
    bool headerRead = false;
    bool endedCleanly = false;
    //! Frames read by the stream reader, and frames the program ran from the replay.
    std::size_t framesRead = 0;
    int framesRun = 0;
    //! The replay's last step: 0 running still when the frame budget ran out, 1 ended, 2 failed.
    int replayStep = 0;
    std::size_t pointerEvents = 0;
    std::size_t messages = 0;
    //! The first rule of the reader that the run broke; empty when every one held.
    std::string brokenRule;
};

//! Frames the replay runs through the scene at most, so that no input takes long.
constexpr int recordingFrameBudget = 64;

//! Reads the bytes as a recording file twice: once with the stream reader to its end, each
//! frame written again and read back; once replayed through the frame cycle into a scene, as
//! --replay plays it, for at most recordingFrameBudget frames. After each read the run checks
//! the reader's rules (brokenRule). Standard output is discarded meanwhile. Main thread; not
//! reentrant.
RecordingOutcome runRecording(const std::uint8_t* data, std::size_t size);
