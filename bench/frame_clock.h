#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "statistics.h"

// The frame time the frame benchmarks report, kept alike in every program they time (ours, the
// minimal GL one, the SDL2 peer): the median interval between frame starts, after the first
// few, which carry the start-up and the switch to full screen.
namespace frameclock {

class FrameClock {
public:
    //! Notes the start of a frame; true once enough frames have been timed.
    bool tick() {
        const Clock::time_point now = Clock::now();
        if (seen++ > warmUpFrames)
            intervals.push_back(std::chrono::duration<double>(now - last).count());
        last = now;
        if (intervals.empty()) return false;
        double timed = 0;
        for (double interval : intervals) timed += interval;
        return (intervals.size() >= minimumFrames && timed >= budgetSeconds) ||
               intervals.size() >= maximumFrames;
    }
    double medianSeconds() const { return statistics::median(intervals); }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int warmUpFrames = 8;
    static constexpr std::size_t minimumFrames = 8;
    static constexpr std::size_t maximumFrames = 200;
    static constexpr double budgetSeconds = 1.0;
    int seen = 0;
    Clock::time_point last;
    std::vector<double> intervals;
};

//! Prints the line the driving benchmark reads, and ends the program.
inline void reportAndExit(const FrameClock& clock) {
    std::printf("frame_seconds %.9f\n", clock.medianSeconds());
    std::fflush(stdout);
    std::exit(0);
}

//! Frames a picture run draws before it stops drawing, leaving the last one on the screen.
constexpr int pictureFrames = 10;

//! Says that the picture stands, and then never returns: the driver captures the screen and
//! ends the program.
[[noreturn]] inline void holdPicture() {
    std::printf("picture_shown\n");
    std::fflush(stdout);
    while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace frameclock
