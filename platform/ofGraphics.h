#pragma once

#include <string>

//! Colour white, fill on, smoothing off: the state the first frame starts from.
void ofSetupGraphicDefaults();

//! Later circles and shapes are outlines.
void ofNoFill();
//! Later circles and shapes are filled.
void ofFill();
//! Colour for all later drawing, text included; components 0-255, clamped, alpha 255.
void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);
//! Outlines drawn from now on are antialiased; nothing turns it off again.
void ofEnableSmoothing();

//! Starts a new, empty shape.
void ofBeginShape();
//! Adds a Catmull-Rom control point to the shape.
void ofCurveVertex(float x, float y);
//! Adds one vertex to the shape.
void ofVertex(float x, float y);
//! Draws the shape (an open line strip, or a filled polygon when fill is on) and discards it.
void ofEndShape(bool close = false);

//! A regular polygon of the circle resolution inscribed in the circle.
void ofCircle(float x, float y, float radius);
