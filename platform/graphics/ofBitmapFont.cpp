#include "ofBitmapFont.h"

#include "ofGraphics.h"

namespace {
// Lines are 13.6 pixels apart, summed in single precision and truncated, so the whole-pixel
// gaps alternate between 13 and 14.
const float lineHeight = 13.6f;
}  // namespace

std::vector<ofGlyph> ofLayoutBitmapString(const std::string& text, float x, float y) {
    std::vector<ofGlyph> glyphs;
    glyphs.reserve(text.size());
    float lineOffset = 0;
    float penX = x;
    float baseline = y;
    for (const char character : text) {
        const unsigned char code = static_cast<unsigned char>(character);
        if (code == '\n') {
            lineOffset += lineHeight;
            penX = x;
            baseline = y + float(int(lineOffset));
            continue;
        }
        // Control codes and the upper half have no glyph in the font: no cell, no advance.
        if (code < 32 || code >= 128) continue;
        glyphs.push_back({code, penX, baseline});
        penX += OF_BITMAP_CELL_WIDTH;
    }
    return glyphs;
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
    const std::vector<ofGlyph> glyphs = ofLayoutBitmapString(text, x, y);
    if (glyphs.empty()) return;
    ofGetCurrentRenderer().drawText(glyphs.data(), glyphs.size(), ofGetStyle().colour);
}
