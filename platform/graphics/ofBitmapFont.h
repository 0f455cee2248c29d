#pragma once

#include <string>
#include <vector>

#include "ofRenderer.h"

//! Width of a glyph cell and the advance after each glyph, in pixels.
constexpr int OF_BITMAP_CELL_WIDTH = 8;

//! The glyph cells of text with the first baseline starting at (x, y); "\n" starts a line below.
std::vector<ofGlyph> ofLayoutBitmapString(const std::string& text, float x, float y);
//! Draws text in the 8 × 14 bitmap font in the current colour, the first baseline at (x, y).
void ofDrawBitmapString(const std::string& text, float x, float y);
