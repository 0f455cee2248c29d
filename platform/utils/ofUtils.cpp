/*
 * Draws random floats from the C library's single rand sequence, keeps the elapsed-time origin,
 * and converts numbers and text. Seeding therefore affects every later ofRandom call in the
 * process.
 */
#include "ofUtils.h"

#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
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
    // Dividing by 2^31 maps draw to a fraction: for 0 to 10, a draw of 1073741824 gives 5. A draw
    // of 2147483647 rounds to 2^31 as a float, so the upper bound can be reached.
    return float(low + double(scaled) * (1.0 / 2147483648.0));
}

std::uint32_t ofSeedRandom() {
    timeval now;
    gettimeofday(&now, nullptr);
    // The process id separates processes seeded in the same microsecond.
    const auto seed = std::uint32_t(unsigned(now.tv_sec ^ now.tv_usec ^ getpid()));
    ofSeedRandom(seed);
    return seed;
}

void ofSeedRandom(std::uint32_t seed) { std::srand(unsigned(seed)); }

namespace {
std::chrono::steady_clock::time_point& elapsedTimeOrigin() {
    static std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return origin;
}
}  // namespace

void ofResetElapsedTimeCounter() { elapsedTimeOrigin() = std::chrono::steady_clock::now(); }

int ofTruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // Converting a double outside the int range is undefined, so saturate before casting.
    if (value >= 2147483648.0) return INT_MAX;
    // Values just above this bound, such as -2147483648.5, still truncate to INT_MIN, so the cast
    // is defined.
    if (value <= -2147483649.0) return INT_MIN;
    return int(value);
}

std::string ofTrimTrailingNewlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string ofToString(int value) { return std::to_string(value); }

std::string ofToString(double value, int precision) {
    std::ostringstream out;
    // Without std::fixed, precision would count significant digits: 3.14159 at 2 would give 3.1,
    // not 3.14.
    out << std::fixed << std::setprecision(precision) << value;
    return out.str();
}
