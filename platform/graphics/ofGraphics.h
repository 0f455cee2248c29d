#pragma once

#include <string>

#include "ofGraphicsMath.h"
#include "ofRenderer.h"

// The drawing calls keep one graphics state for the whole run, on the main thread only, and
// hand what they finish to ofGetCurrentRenderer().

//! A snapshot of the graphics state, for tests and diagnostics.
struct ofStyle {
    ofFloatColor colour;
    bool fill;
    bool smoothing;
    //! Antialiasing sections opened and not yet closed; primitives drawn meanwhile are smoothed.
    int openAntialiasSections;
};

//! Colour white, fill on, smoothing off, no shape, no section: the state the first frame starts
//! from.
void ofSetupGraphicDefaults();
//! The graphics state as it stands.
ofStyle ofGetStyle();

//! Later circles and shapes are outlines.
void ofNoFill();
//! Later circles and shapes are filled.
void ofFill();
//! Colour for all later drawing, text included; components 0-255, clamped, alpha 255.
void ofSetColor(int r, int g, int b);
//! Colour for all later drawing; components 0-255, clamped.
void ofSetColor(int r, int g, int b, int a);
//! Outlines drawn from now on are antialiased; nothing turns it off again.
void ofEnableSmoothing();

//! Starts a new, empty shape; opens an antialiasing section when smoothing is on and fill off.
void ofBeginShape();
//! Adds a Catmull-Rom control point; from the fourth on, the span it completes joins the shape.
void ofCurveVertex(float x, float y);
//! Adds one vertex to the shape.
void ofVertex(float x, float y);
//! Draws the shape (outline: a line strip, or a loop if close; fill: a polygon) and discards it.
//! An open outline of curve vertices alone is handed over as consecutive strips of at most 256
//! spans, each starting on the vertex the one before ended on.
void ofEndShape(bool close = false);

//! A regular polygon of the circle resolution inscribed in the circle, drawn at once.
void ofCircle(float x, float y, float radius);
