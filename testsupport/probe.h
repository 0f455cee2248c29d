#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace xsession {

//! Now on the clock of the probe's swap times: CLOCK_MONOTONIC, in nanoseconds.
std::int64_t nowNanoseconds();

//! What the probe is asked to record in the programs started while a Probe lives.
struct ProbeAsks {
    //! The frame count, the open-things reports and the first frame's buffer bits, in a
    //! directory of the Probe's own.
    bool framesAndReports = true;
    //! The descriptor the swap times go to, or -1 for none.
    int swapFd = -1;
    //! With frames and reports: hold the main thread at every key press, before the program
    //! sees it, until releaseKey.
    bool holdKeys = false;
};

//! Preloads the probe (program_probe.cpp) into the programs this process starts, from its
//! construction until restoreEnvironment or its end, and reads back what it recorded. Any
//! library already preloaded (the sanitizer build's own) stays.
class Probe {
public:
    explicit Probe(ProbeAsks asks = {});
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    //! Once the program has started: the helpers run later (xdotool) need no probe.
    void restoreEnvironment();
    //! The frames the program has completed so far; 0 when frames were not asked for.
    std::uint64_t frames() const;
    //! The lines of "start-report", "exit-report" or "frame-buffer" (the alpha, depth and
    //! double-buffer bits of the first frame's, written at its swap); none when reports were not
    //! asked for.
    std::vector<std::string> report(const std::string& which) const;
    //! True while the program's main thread is held at a key press (holdKeys).
    bool keyHeld() const;
    //! Lets the held key press go on to the program.
    void releaseKey() const;

private:
    std::string directory;
    std::string previousPreload;
    std::atomic<std::uint64_t>* counter = nullptr;
};

}  // namespace xsession
