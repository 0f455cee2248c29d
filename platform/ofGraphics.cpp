/*
 * Defines the drawing-state and shape calls with empty bodies, so calling them changes and draws
 * nothing.
 */
#include "ofGraphics.h"

void ofSetupGraphicDefaults() {}
void ofNoFill() {}
void ofFill() {}
void ofSetColor(int, int, int) {}
void ofSetColor(int, int, int, int) {}
void ofEnableSmoothing() {}
void ofBeginShape() {}
void ofCurveVertex(float, float) {}
void ofVertex(float, float) {}
void ofEndShape(bool) {}
void ofCircle(float, float, float) {}
