/*
 * Random numbers on top of the C library's rand, milliseconds from a steady clock and number
 * formatting, with rand's seed and a single time origin as state shared by the whole process.
 */
#include "ofUtils.h"

#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <sstream>

float ofRandom(float min, float max) {
    if (min == max) return min;
    return ofRandomFromDraw(min, max, std::rand());
}

float ofRandomFromDraw(float min, float max, int draw) {
    const float low = min < max ? min : max;
    const float high = min < max ? max : min;
    // The product stays in single precision; only the scaling and the sum are double.
    const float scaled = (high - low) * float(draw);
    // The factor is 1 / 2^31: from 0 to 10, a draw of 1073741824 gives 5. The draw 2147483647
    // becomes 2^31 as a float, so the high bound itself can come back.
    return float(low + double(scaled) * (1.0 / 2147483648.0));
}

void ofSeedRandom() {
    timeval now;
    gettimeofday(&now, nullptr);
    std::srand(unsigned(now.tv_sec ^ now.tv_usec ^ getpid()));
}

namespace {
std::chrono::steady_clock::time_point& elapsedTimeOrigin() {
    // Set on first use, so without an earlier reset the count starts at the first reading.
    static std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return origin;
}
}  // namespace

void ofResetElapsedTimeCounter() { elapsedTimeOrigin() = std::chrono::steady_clock::now(); }

unsigned long ofGetElapsedTimeMillis() {
    const auto elapsed = std::chrono::steady_clock::now() - elapsedTimeOrigin();
    return static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::string ofToString(int value) { return std::to_string(value); }

std::string ofToString(double value, int precision) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(precision) << value;
    return out.str();
}
