#pragma once

#include <cstddef>
#include <vector>

#include "ofPoint.h"

//! Appends the vertices of a regular polygon inscribed in the circle; vertex 0 lies at (x + r, y).
void ofAppendCircleVertices(float x, float y, float radius, int resolution,
                            std::vector<ofPoint>& out);

//! The uniform Catmull-Rom point between p1 (t = 0) and p2 (t = 1), steered by p0 and p3.
ofPoint ofCatmullRomPoint(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                          const ofPoint& p3, float t);
//! Appends samples of the p1-p2 span at t = k / (samples - 1), both ends included.
void ofAppendCatmullRomSpan(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                            const ofPoint& p3, int samples, std::vector<ofPoint>& out);
