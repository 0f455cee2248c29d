/*
 * Holds the one pointer through which drawing reaches a backend; it starts at, and falls back to,
 * a built-in renderer with empty methods, so it is never null.
 */
#include "ofRenderer.h"

namespace {
class ofDiscardingRenderer : public ofRenderer {
public:
    void beginFrame(const ofScreenSetup&, const ofFloatColor&) override {}
    void drawPrimitive(ofPrimitiveType, const ofPoint*, std::size_t, const ofFloatColor&,
                       bool) override {}
    void drawText(const ofGlyph*, std::size_t, const ofFloatColor&) override {}
    void endFrame() override {}
};

ofDiscardingRenderer discardingRenderer;
ofRenderer* currentRenderer = &discardingRenderer;
}  // namespace

ofRenderer& ofGetCurrentRenderer() { return *currentRenderer; }

// Keeps only the address, so the renderer must outlive its time as the current one.
void ofSetCurrentRenderer(ofRenderer* renderer) {
    currentRenderer = renderer != nullptr ? renderer : &discardingRenderer;
}
