#include "ofGraphics.h"

#include <algorithm>
#include <vector>

namespace {
const int circleResolution = 22;
const int curveResolution = 20;
// An open curve reaches the backend in strips of this many spans, so that what the shape keeps
// stays of one size however long the trail; filled and closed shapes need their whole outline.
const std::size_t spansPerPiece = 256;

struct GraphicsState {
    ofFloatColor colour{1, 1, 1, 1};
    bool fill = true;
    bool smoothing = false;
    // A count rather than a flag: sections nest as the attribute stack beneath them does.
    int openSections = 0;
    std::vector<ofPoint> shapeVertices;
    std::vector<ofPoint> curveControlPoints;
    // The curve's spans whose samples are in shapeVertices already; the rest are sampled when
    // the shape ends, or when a plain vertex has to follow them.
    std::size_t sampledSpans = 0;
    std::vector<ofPoint> curvePiece;
    // Kept between calls so that a circle allocates nothing once the first one is drawn.
    std::vector<ofPoint> circleVertices;
};

GraphicsState& state() {
    static GraphicsState graphics;
    return graphics;
}

float colourComponent(int value) {
    const float component = float(value) / 255.0f;
    return component < 0 ? 0 : component > 1 ? 1 : component;
}

// Smoothing only ever acts on outlines.
bool smoothingOutlines() { return state().smoothing && !state().fill; }

void openSection() { ++state().openSections; }

void closeSection() {
    // Closing with nothing open leaves everything as it was.
    if (state().openSections > 0) --state().openSections;
}

void draw(ofPrimitiveType type, const std::vector<ofPoint>& vertices) {
    ofGetCurrentRenderer().drawPrimitive(type, vertices.data(), vertices.size(), state().colour,
                                         state().openSections > 0);
}

// Span j runs between control points j + 1 and j + 2; the fourth point completes the first.
std::size_t completedSpans() {
    const std::size_t n = state().curveControlPoints.size();
    return n < 4 ? 0 : n - 3;
}

void sampleSpans(std::size_t from, std::size_t to, std::vector<ofPoint>& out) {
    const std::vector<ofPoint>& c = state().curveControlPoints;
    for (std::size_t j = from; j < to; ++j) {
        ofAppendCatmullRomSpan(c[j], c[j + 1], c[j + 2], c[j + 3], curveResolution, out);
    }
}

void drawCurveInPieces(std::size_t spans) {
    std::vector<ofPoint>& piece = state().curvePiece;
    piece.clear();
    for (std::size_t first = 0; first < spans; first += spansPerPiece) {
        // Each piece starts on the vertex the one before ended on: together they are the strip.
        if (!piece.empty()) piece.erase(piece.begin(), piece.end() - 1);
        sampleSpans(first, std::min(spans, first + spansPerPiece), piece);
        draw(ofPrimitiveType::lineStrip, piece);
    }
}
}  // namespace

void ofSetupGraphicDefaults() { state() = GraphicsState(); }

ofStyle ofGetStyle() {
    const GraphicsState& graphics = state();
    return {graphics.colour, graphics.fill, graphics.smoothing, graphics.openSections};
}

void ofNoFill() { state().fill = false; }

void ofFill() { state().fill = true; }

void ofSetColor(int r, int g, int b) { ofSetColor(r, g, b, 255); }

void ofSetColor(int r, int g, int b, int a) {
    state().colour = {colourComponent(r), colourComponent(g), colourComponent(b),
                      colourComponent(a)};
}

void ofEnableSmoothing() { state().smoothing = true; }

void ofBeginShape() {
    state().shapeVertices.clear();
    state().curveControlPoints.clear();
    state().sampledSpans = 0;
    if (smoothingOutlines()) openSection();
}

void ofCurveVertex(float x, float y) { state().curveControlPoints.emplace_back(x, y, 0.0f); }

void ofVertex(float x, float y) {
    GraphicsState& graphics = state();
    sampleSpans(graphics.sampledSpans, completedSpans(), graphics.shapeVertices);
    graphics.sampledSpans = completedSpans();
    graphics.shapeVertices.emplace_back(x, y, 0.0f);
}

void ofEndShape(bool close) {
    GraphicsState& graphics = state();
    const ofPrimitiveType type = graphics.fill ? ofPrimitiveType::filledPolygon
                                 : close       ? ofPrimitiveType::lineLoop
                                               : ofPrimitiveType::lineStrip;
    if (type == ofPrimitiveType::lineStrip && graphics.shapeVertices.empty()) {
        drawCurveInPieces(completedSpans());
    } else {
        sampleSpans(graphics.sampledSpans, completedSpans(), graphics.shapeVertices);
        if (!graphics.shapeVertices.empty()) draw(type, graphics.shapeVertices);
    }
    graphics.shapeVertices.clear();
    graphics.curveControlPoints.clear();
    graphics.sampledSpans = 0;
    if (smoothingOutlines()) closeSection();
}

void ofCircle(float x, float y, float radius) {
    GraphicsState& graphics = state();
    graphics.circleVertices.clear();
    ofAppendCircleVertices(x, y, radius, circleResolution, graphics.circleVertices);
    if (graphics.fill) {
        draw(ofPrimitiveType::triangleFan, graphics.circleVertices);
        return;
    }
    const bool ownSection = graphics.smoothing;
    if (ownSection) openSection();
    draw(ofPrimitiveType::lineLoop, graphics.circleVertices);
    if (ownSection) closeSection();
}
