#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ofRenderer.h"

//! Keeps every frame, primitive and text run it is handed, for tests to read back.
class ofRecordingRenderer : public ofRenderer {
public:
    struct Primitive {
        ofPrimitiveType type;
        std::vector<ofPoint> vertices;
        ofFloatColor colour;
        bool antialiased;
        //! framesBegun when it was drawn: 0 before the first beginFrame.
        int frame = 0;
    };

    struct TextRun {
        std::vector<ofGlyph> glyphs;
        ofFloatColor colour;
        int frame = 0;
        //! How many primitives had been recorded before it, which places it in painting order.
        std::size_t primitivesBefore = 0;

        //! The characters of the run, in order.
        std::string text() const;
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
    std::vector<Primitive> primitives;
    std::vector<TextRun> textRuns;
};
