#pragma once

#include <string>

//! A float in [min, max] (either order) from the C library's rand; min itself, drawing nothing,
//! when they are equal.
float ofRandom(float min, float max);
//! What ofRandom(min, max) gives when rand() returns draw; min == max is not handled here.
float ofRandomFromDraw(float min, float max, int draw);
//! Seeds rand from the time of day and the process id; the runner calls it once.
void ofSeedRandom();

//! Restarts the clock ofGetElapsedTimeMillis reads.
void ofResetElapsedTimeCounter();
//! Milliseconds since the runner started.
unsigned long ofGetElapsedTimeMillis();

//! Plain decimal digits.
std::string ofToString(int value);
//! Fixed-point with exactly precision digits after the point.
std::string ofToString(double value, int precision);
