#pragma once

#include <cstdint>
#include <string>

//! A float in [min, max] (either order) from the C library's rand; min itself, drawing nothing,
//! when they are equal.
float ofRandom(float min, float max);
//! What ofRandom(min, max) gives when rand() returns draw; min == max is not handled here.
float ofRandomFromDraw(float min, float max, int draw);
//! Seeds rand from the time of day and the process id, and gives the seed; the runner calls
//! it once.
std::uint32_t ofSeedRandom();
//! Seeds rand with seed.
void ofSeedRandom(std::uint32_t seed);

//! Restarts the platform's elapsed-time clock; the runner calls it once at start.
void ofResetElapsedTimeCounter();

//! value truncated toward zero, saturated to the int range; not-a-number gives 0.
int ofTruncateToInt(double value);
//! text without the newlines it ends in.
std::string ofTrimTrailingNewlines(std::string text);

//! Plain decimal digits.
std::string ofToString(int value);
//! Fixed-point with exactly precision digits after the point.
std::string ofToString(double value, int precision);
