/*
 * Appends a copy of each primitive and text run to a list, stamped with the count of frames begun
 * so far; of the frames themselves only the counts and the latest setup and clear colour are kept.
 */
#include "ofRecordingRenderer.h"

std::string ofRecordingRenderer::TextRun::text() const {
    std::string characters;
    for (const ofGlyph& glyph : glyphs) characters += char(glyph.code);
    return characters;
}

void ofRecordingRenderer::beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) {
    ++framesBegun;
    lastScreen = screen;
    lastClearColour = clearColour;
}

void ofRecordingRenderer::drawPrimitive(ofPrimitiveType type, const ofPoint* vertices,
                                        std::size_t count, const ofFloatColor& colour,
                                        bool antialiased) {
    primitives.push_back(
        {type, std::vector<ofPoint>(vertices, vertices + count), colour, antialiased, framesBegun});
}

void ofRecordingRenderer::drawText(const ofGlyph* glyphs, std::size_t count,
                                   const ofFloatColor& colour) {
    // primitives.size() is the index of the first primitive painted over this run: after three
    // primitives it is 3.
    textRuns.push_back(
        {std::vector<ofGlyph>(glyphs, glyphs + count), colour, framesBegun, primitives.size()});
}

void ofRecordingRenderer::endFrame() { ++framesEnded; }
