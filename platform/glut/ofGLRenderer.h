#pragma once

// Merging draw calls: every vertex carries its own colour as RGBA bytes, so colour never keeps
// two primitives apart. A primitive joins the pending batch when its OpenGL mode (line strips,
// line loops or triangles) and its antialiasing match the batch's; any other primitive, a text
// run and the end of the frame draw the pending batch first. A batch therefore holds
// consecutive primitives only, and the painting order is the order of the calls.
//
// A batch holds at most batchCapacity vertices: a primitive that does not fit draws the batch
// first, and one longer than that is drawn in pieces (a strip's pieces share their joining
// vertex, and triangles are never cut), so that this batch, and each draw call the driver works
// through, stay of one size however large the scene. In an antialiased strip a segment too short to
// cover any pixel is left out, since the rasteriser would draw nothing for it: the strip goes on as
// a new run.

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
    struct Tessellator;

    //! Sends the pending batch to OpenGL and empties it.
    void flush();
    //! Asks the driver to draw what it holds, once it has drawn what it was last asked to.
    void handOverBatches();
    //! Makes the pending batch one of mode and antialiasing, drawing a different one first.
    void joinBatch(BatchMode mode, bool antialiased);
    //! Appends a strip or loop to the pending batch, in pieces where it does not fit.
    void appendLines(BatchMode mode, const ofPoint* vertices, std::size_t count, const Rgba& colour,
                     bool antialiased);
    //! Appends one triangle to the pending batch, drawing a full batch first.
    void appendTriangle(const ofPoint& a, const ofPoint& b, const ofPoint& c, const Rgba& colour,
                        bool antialiased);
    //! Draws a loop straight from the caller's vertices, the pending batch drawn before.
    void drawLoopAtOnce(const ofPoint* vertices, std::size_t count, const Rgba& colour,
                        bool antialiased);
    //! Saves the enable and colour-buffer state and turns on smoothed, blended lines.
    void beginAntialiasing();
    //! Appends one vertex to the pending batch.
    void push(const ofPoint& position, const Rgba& colour);
    //! Ends the run of the strip or loop being appended; a run of one vertex is taken back.
    void closeRun();

    //! A multiple of 3, so that full batches of triangles end on a whole triangle.
    static constexpr std::size_t batchCapacity = 3 * 2048;

    //! Triangles the driver bins before it is asked to draw what it holds; it covers each line
    //! segment with two.
    static constexpr std::size_t handOverTriangles = 4 * batchCapacity;

    BatchMode pendingMode = BatchMode::none;
    bool pendingAntialiased = false;
    // The pending batch: each vertex's position, and its colour beside it.
    std::vector<ofPoint> positions;
    std::vector<Rgba> colours;
    // Where each strip or loop of a batch starts and how long it is, for glMultiDrawArrays.
    std::vector<int> runFirsts;
    std::vector<int> runCounts;
    // Where the run being appended starts in the batch.
    std::size_t runStart = 0;
    // Triangles the driver has binned since it was last asked to draw.
    std::size_t trianglesSinceHandOver = 0;
    // The fence of the batches last handed over this frame (a GLsync), or null.
    void* previousFlush = nullptr;
    // The corners of one primitive's triangles, before they take its colour.
    std::vector<ofPoint> triangles;
    std::unique_ptr<Tessellator> tessellator;
};
