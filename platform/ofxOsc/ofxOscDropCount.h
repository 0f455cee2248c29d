#pragma once

#include <chrono>
#include <cstddef>
#include <string>

//! What is dropped for one reason on the receive path, counted, and said on the error stream
//! at most once a second in the one line format every reason shares:
//! "ofxOscReceiver: <reason>, dropped <count> <unit>s". An operator whose sender is wrong, or
//! whose frames stall, learns why nothing happens without a line per datagram flooding the log.
//! Not thread-safe: its owner keeps it on one thread or under its own lock.
class ofxOscDropCount {
public:
    //! Drops for reason ("queue full at 50000 messages"), counted in unit ("message").
    ofxOscDropCount(std::string reason, std::string unit);

    //! Counts count more drops.
    void add(std::size_t count = 1);
    //! All drops counted so far.
    std::size_t total() const { return dropped; }
    //! The line, with its newline, for the drops not said yet, which are then said; "" when
    //! there are none, or when the last line was written less than a second ago.
    std::string takeLine();

private:
    using Clock = std::chrono::steady_clock;

    std::string reason;
    std::string unit;
    std::size_t dropped = 0;
    std::size_t unsaid = 0;
    bool saidOnce = false;
    Clock::time_point lastSaid{};
};
