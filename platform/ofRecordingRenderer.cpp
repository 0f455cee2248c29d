/*
 * Counts frame starts and ends, appends primitives in call order and ignores text; nothing is
 * drawn.
 */
#include "ofRecordingRenderer.h"

void ofRecordingRenderer::beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) {
    ++framesBegun;
    lastScreen = screen;
    lastClearColour = clearColour;
}

void ofRecordingRenderer::drawPrimitive(ofPrimitiveType type, const ofPoint* vertices,
                                        std::size_t count, const ofFloatColor& colour,
                                        bool antialiased) {
    // Copies the range, so the caller may reuse its vertex buffer once this returns.
    primitives.push_back({type, std::vector<ofPoint>(vertices, vertices + count), colour, antialiased});
}

void ofRecordingRenderer::drawText(const ofGlyph*, std::size_t, const ofFloatColor&) {}

void ofRecordingRenderer::endFrame() { ++framesEnded; }
