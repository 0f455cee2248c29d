/*
 * Keeps two tallies, one for the object's whole life and one that empties whenever a line is
 * handed out.
 */
#include "ofxOscDropCount.h"

#include <utility>

ofxOscDropCount::ofxOscDropCount(std::string reason, std::string unit)
    : reason(std::move(reason)), unit(std::move(unit)) {}

void ofxOscDropCount::add(std::size_t count) {
    dropped += count;
    unsaid += count;
}

std::string ofxOscDropCount::takeLine() {
    if (unsaid == 0) return "";
    const Clock::time_point now = Clock::now();
    // Drops held back here stay in unsaid and join the next line: 3, then 4 more, are said as 7.
    if (saidOnce && now - lastSaid < std::chrono::seconds(1)) return "";
    std::string line = "ofxOscReceiver: " + reason + ", dropped " + std::to_string(unsaid) + " " +
                       unit + (unsaid == 1 ? "" : "s") + "\n";
    unsaid = 0;
    saidOnce = true;
    lastSaid = now;
    return line;
}
