#pragma once

#include <cstddef>

#include "ofPoint.h"
#include "ofScreenSetup.h"

//! An RGBA colour with components in 0..1.
struct ofFloatColor {
    float r;
    float g;
    float b;
    float a;
};

//! The finished primitives the drawing calls hand to a backend.
enum class ofPrimitiveType {
    lineStrip,      //!< open polyline through the vertices
    lineLoop,       //!< closed outline through the vertices
    triangleFan,    //!< convex polygon, fanned from vertex 0
    filledPolygon,  //!< any polygon, filled by tessellation with the odd winding rule
};

//! One glyph cell of a text run: the character (32-127, 127 an empty cell) and the left end of
//! its baseline; the 8 × 14 cell has its lowest 3 rows below the baseline.
struct ofGlyph {
    unsigned char code;
    float x;
    float y;
};

//! Draws what the graphics state has finished; OpenGL on screen, a recording in tests.
class ofRenderer {
public:
    virtual ~ofRenderer() = default;

    //! Sets the viewport and matrices and clears colour and depth to clearColour.
    virtual void beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) = 0;
    //! Draws one primitive, painted over everything before it; antialiased ones are smoothed
    //! and alpha-blended. The vertices are the caller's again once this returns.
    virtual void drawPrimitive(ofPrimitiveType type, const ofPoint* vertices, std::size_t count,
                               const ofFloatColor& colour, bool antialiased) = 0;
    //! Draws 8 × 14 bitmap glyph cells, upright, in one colour, over everything before them.
    virtual void drawText(const ofGlyph* glyphs, std::size_t count, const ofFloatColor& colour) = 0;
    //! Everything drawn since beginFrame reaches the frame before the buffers swap.
    virtual void endFrame() = 0;
};

//! The backend every drawing call goes to; a backend that discards until one is set.
ofRenderer& ofGetCurrentRenderer();
//! Makes renderer current; nullptr restores the discarding one. Main thread only.
void ofSetCurrentRenderer(ofRenderer* renderer);
