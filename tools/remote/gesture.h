#pragma once

#include <optional>
#include <string>
#include <vector>

#include "oscPackets.h"

// Scripted strokes for people without a tracker: positions in TUIO's normalised coordinates.
namespace remote {

enum class Shape { eight, circle, line };

//! The shape with this name ("eight", "circle", "line"), or nothing.
std::optional<Shape> shapeNamed(const std::string& name);

//! The position at phase 0..1 along one pass of the shape, laid out for a 4:3 screen.
Cursor pointOn(Shape shape, double phase);

//! The cursor of every frame of a stroke lasting seconds at fps frames a second: the first
//! frame at phase 0 and the last at phase 1, velocities and acceleration from the steps.
std::vector<Cursor> stroke(Shape shape, double seconds, double fps, int id);

}  // namespace remote
