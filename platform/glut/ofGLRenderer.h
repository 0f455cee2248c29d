#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ofRenderer.h"

//! Draws the primitives with OpenGL vertex arrays in the current context, main thread only.
//! Consecutive primitives that share a draw mode and antialiasing go out as one call: filled
//! ones without antialiasing in any colours, with a colour per vertex; the rest in one colour.
//! Filled primitives whose vertices all coincide are left out, since they cover no pixel.
class ofGLRenderer : public ofRenderer {
public:
    ofGLRenderer();
    ~ofGLRenderer() override;
    ofGLRenderer(const ofGLRenderer&) = delete;
    ofGLRenderer& operator=(const ofGLRenderer&) = delete;

    void beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) override;
    void drawPrimitive(ofPrimitiveType type, const ofPoint* vertices, std::size_t count,
                       const ofFloatColor& colour, bool antialiased) override;
    void drawText(const ofGlyph* glyphs, std::size_t count, const ofFloatColor& colour) override;
    void endFrame() override;

private:
    enum class BatchMode { none, triangles, colouredTriangles, lineStrips, lineLoops };
    struct Tessellator;

    //! Sends the pending batch to OpenGL and empties it.
    void flush();
    //! Makes the pending batch one of mode, colour and antialiasing, flushing a different one;
    //! a coloured triangle batch takes any colour.
    void joinBatch(BatchMode mode, const ofFloatColor& colour, bool antialiased);
    //! Joins the triangle batch the colour and antialiasing call for; the triangles that follow
    //! are appended by the caller, their colours by finishTriangles.
    void beginTriangles(const ofFloatColor& colour, bool antialiased);
    void finishTriangles();
    //! Appends count vertices as one run of the pending strip or loop batch.
    void appendRun(const ofPoint* vertices, std::size_t count);

    BatchMode pendingMode = BatchMode::none;
    ofFloatColor pendingColour{};
    bool pendingAntialiased = false;
    std::vector<ofPoint> batchVertices;
    // RGBA bytes of each vertex of a coloured triangle batch, in memory order.
    std::vector<std::uint32_t> batchColours;
    std::uint32_t primitiveColour = 0;
    // Where each strip or loop of a batch starts and how long it is, for glMultiDrawArrays.
    std::vector<int> runFirsts;
    std::vector<int> runCounts;
    std::unique_ptr<Tessellator> tessellator;
};
