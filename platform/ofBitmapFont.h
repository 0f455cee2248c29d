#pragma once

#include <string>

//! Draws text in the 8 × 14 bitmap font, the first baseline starting at (x, y).
void ofDrawBitmapString(const std::string& text, float x, float y);
