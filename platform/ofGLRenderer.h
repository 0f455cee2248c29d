#pragma once

#include "ofRenderer.h"

//! Draws the primitives with OpenGL in the current context.
class ofGLRenderer : public ofRenderer {
public:
    void beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) override;
    void drawPrimitive(ofPrimitiveType type, const ofPoint* vertices, std::size_t count,
                       const ofFloatColor& colour, bool antialiased) override;
    void drawText(const ofGlyph* glyphs, std::size_t count, const ofFloatColor& colour) override;
    void endFrame() override;
};
