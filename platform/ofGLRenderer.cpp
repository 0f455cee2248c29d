/*
 * Puts a frame's viewport, clear colour and matrices into the current OpenGL context, replacing
 * what the previous frame left there.
 */
#include "ofGLRenderer.h"

#include <GL/gl.h>

void ofGLRenderer::beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) {
    glViewport(0, 0, screen.viewportWidth, screen.viewportHeight);
    glClearColor(clearColour.r, clearColour.g, clearColour.b, clearColour.a);
    // glClear is not limited by the viewport, so the area around it is cleared too.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(screen.projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(screen.modelview.m);
}

void ofGLRenderer::drawPrimitive(ofPrimitiveType, const ofPoint*, std::size_t, const ofFloatColor&,
                                 bool) {}

void ofGLRenderer::drawText(const ofGlyph*, std::size_t, const ofFloatColor&) {}

void ofGLRenderer::endFrame() {}
