/*
 * A renderer whose public fields are its output: the screen and clear colour are those of the
 * latest frame, while the counters and the primitive list keep growing from one frame to the next.
 */
#pragma once

#include <string>
#include <vector>

#include "ofRenderer.h"

//! Keeps every frame and primitive it is handed, for tests to read back.
class ofRecordingRenderer : public ofRenderer {
public:
    struct Primitive {
        ofPrimitiveType type;
        std::vector<ofPoint> vertices;
        ofFloatColor colour;
        bool antialiased;
    };

    void beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) override;
    void drawPrimitive(ofPrimitiveType type, const ofPoint* vertices, std::size_t count,
                       const ofFloatColor& colour, bool antialiased) override;
    void drawText(const ofGlyph* glyphs, std::size_t count, const ofFloatColor& colour) override;
    void endFrame() override;

    int framesBegun = 0;
    int framesEnded = 0;
    ofScreenSetup lastScreen{};
    ofFloatColor lastClearColour{};
    // Runs on across frames with no marker between them; beginFrame does not empty it.
    std::vector<Primitive> primitives;
};
