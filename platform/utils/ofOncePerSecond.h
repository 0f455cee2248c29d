#pragma once

#include <chrono>
#include <cstddef>

//! The clock the platform measures waits and intervals on: steady, so that a change of the
//! wall clock neither silences nor hastens anything.
using ofClock = std::chrono::steady_clock;

//! Things of one kind (dropped lines, dropped datagrams, one getter's diagnostic) counted, and
//! said at most once a second: the rule the reporter (ofReporter.h) applies to every kind. Not
//! thread-safe: its owner keeps it under its own lock.
class ofOncePerSecond {
public:
    //! Counts count more.
    void add(std::size_t count = 1) {
        counted += count;
        unsaid += count;
    }
    //! True when some are not said yet.
    bool pending() const { return unsaid > 0; }
    //! All counted so far.
    std::size_t total() const { return counted; }
    //! How many are to be said now: those not said yet when nothing was said in the last
    //! second, or at exit whenever; 0 otherwise. Once said, the owner calls said(now).
    std::size_t due(ofClock::time_point now, bool atExit = false) const {
        if (unsaid == 0) return 0;
        if (!atExit && hasBeenSaid && now - lastSaid < std::chrono::seconds(1)) return 0;
        return unsaid;
    }
    //! True once something has been said.
    bool saidOnce() const { return hasBeenSaid; }
    //! count of those said could not be said after all: they are said with the next ones.
    void keep(std::size_t count) { unsaid += count; }
    //! What was due has been said, at now.
    void said(ofClock::time_point now) {
        unsaid = 0;
        hasBeenSaid = true;
        lastSaid = now;
    }

private:
    std::size_t counted = 0;
    std::size_t unsaid = 0;
    bool hasBeenSaid = false;
    ofClock::time_point lastSaid{};
};
