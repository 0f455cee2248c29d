#include "ofGraphics.h"

#include <vector>

namespace {
const int circleResolution = 22;
const int curveResolution = 20;

struct GraphicsState {
    ofFloatColor colour{1, 1, 1, 1};
    bool fill = true;
    bool smoothing = false;
    // A count rather than a flag: sections nest as the attribute stack beneath them does.
    int openSections = 0;
    std::vector<ofPoint> shapeVertices;
    std::vector<ofPoint> curveControlPoints;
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
    if (smoothingOutlines()) openSection();
}

void ofCurveVertex(float x, float y) {
    std::vector<ofPoint>& controls = state().curveControlPoints;
    controls.emplace_back(x, y, 0.0f);
    const std::size_t n = controls.size();
    if (n < 4) return;
    ofAppendCatmullRomSpan(controls[n - 4], controls[n - 3], controls[n - 2], controls[n - 1],
                           curveResolution, state().shapeVertices);
}

void ofVertex(float x, float y) { state().shapeVertices.emplace_back(x, y, 0.0f); }

void ofEndShape(bool close) {
    GraphicsState& graphics = state();
    if (!graphics.shapeVertices.empty()) {
        const ofPrimitiveType type = graphics.fill ? ofPrimitiveType::filledPolygon
                                     : close       ? ofPrimitiveType::lineLoop
                                                   : ofPrimitiveType::lineStrip;
        draw(type, graphics.shapeVertices);
    }
    graphics.shapeVertices.clear();
    graphics.curveControlPoints.clear();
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
