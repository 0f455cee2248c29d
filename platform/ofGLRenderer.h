#pragma once

#include <memory>
#include <vector>

#include "ofRenderer.h"

//! Draws the primitives with OpenGL vertex arrays in the current context, main thread only.
//! Consecutive primitives that share a draw mode, colour and antialiasing go out as one call.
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
    enum class BatchMode { none, triangles, lineStrips, lineLoops };
    struct Tessellator;

    //! Sends the pending batch to OpenGL and empties it.
    void flush();
    //! Makes the pending batch one of mode, colour and antialiasing, flushing a different one.
    void joinBatch(BatchMode mode, const ofFloatColor& colour, bool antialiased);
    //! Appends count vertices as one run of the pending strip or loop batch.
    void appendRun(const ofPoint* vertices, std::size_t count);

    BatchMode pendingMode = BatchMode::none;
    ofFloatColor pendingColour{};
    bool pendingAntialiased = false;
    std::vector<ofPoint> batchVertices;
    // Where each strip or loop of a batch starts and how long it is, for glMultiDrawArrays.
    std::vector<int> runFirsts;
    std::vector<int> runCounts;
    std::unique_ptr<Tessellator> tessellator;
};
