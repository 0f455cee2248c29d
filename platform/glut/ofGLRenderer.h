#pragma once

// Merging draw calls: every vertex carries its own colour as RGBA bytes, so colour never keeps
// two primitives apart. A primitive joins the pending batch when its OpenGL mode (line strips,
// line loops or triangles) and its antialiasing match the batch's; any other primitive, a text
// run and the end of the frame draw the pending batch first. A batch therefore holds
// consecutive primitives only, and the painting order is the order of the calls.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ofRenderer.h"

//! Draws the primitives with OpenGL vertex arrays in the current context, main thread only.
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
    enum class BatchMode { none, lineStrips, lineLoops, triangles };
    using Rgba = std::array<std::uint8_t, 4>;
    struct Vertex {
        ofPoint position;
        Rgba colour;
    };
    struct Tessellator;

    //! Sends the pending batch to OpenGL and empties it.
    void flush();
    //! Makes the pending batch one of mode and antialiasing, drawing a different one first.
    void joinBatch(BatchMode mode, bool antialiased);
    //! Appends count vertices in colour to the pending batch.
    void append(const ofPoint* vertices, std::size_t count, const Rgba& colour);

    BatchMode pendingMode = BatchMode::none;
    bool pendingAntialiased = false;
    std::vector<Vertex> batch;
    // Where each strip or loop of a batch starts and how long it is, for glMultiDrawArrays.
    std::vector<int> runFirsts;
    std::vector<int> runCounts;
    // The corners of one primitive's triangles, before they take its colour.
    std::vector<ofPoint> triangles;
    std::unique_ptr<Tessellator> tessellator;
};
