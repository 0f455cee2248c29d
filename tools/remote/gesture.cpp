/*
 * Computes scripted strokes as lists of cursors. stroke samples pointOn at evenly spaced phases
 * and derives velocity and acceleration from neighbouring samples, while pointOn depends on shape
 * and phase alone and leaves the id and the motion at their defaults. Nothing waits here: the
 * frames are merely taken to be 1 / fps apart, and the sender has to keep that pace.
 */
#include "gesture.h"

#include <algorithm>
#include <cmath>

namespace remote {
namespace {

constexpr double pi = 3.14159265358979323846;
// x spans are scaled by this so that round shapes stay round on the program's 1024 × 768.
constexpr double heightOverWidth = 0.75;

}  // namespace

std::optional<Shape> shapeNamed(const std::string& name) {
    if (name == "eight") return Shape::eight;
    if (name == "circle") return Shape::circle;
    if (name == "line") return Shape::line;
    return std::nullopt;
}

Cursor pointOn(Shape shape, double phase) {
    const double angle = 2 * pi * phase;
    double x = 0.5;
    double y = 0.5;
    switch (shape) {
        case Shape::eight:
            // A lemniscate lying on its side, through the centre at the start, middle and end.
            x += 0.4 * heightOverWidth * std::sin(angle);
            y += 0.25 * std::sin(2 * angle);
            break;
        case Shape::circle:
            // Starts at x = 0.5 + 0.3 * 0.75 = 0.725, y = 0.5, and is back there at phase 1.
            x += 0.3 * heightOverWidth * std::cos(angle);
            y += 0.3 * std::sin(angle);
            break;
        case Shape::line:
            x = 0.2 + 0.6 * phase;
            y = 0.7 - 0.4 * phase;
            break;
    }
    Cursor cursor;
    cursor.x = float(x);
    cursor.y = float(y);
    return cursor;
}

std::vector<Cursor> stroke(Shape shape, double seconds, double fps, int id) {
    // At least two frames, so the division by frames - 1 below never meets zero. 3 seconds at 60
    // give 180 frames, the last at phase 179 / 179.
    const int frames = std::max(2, int(std::lround(seconds * fps)));
    std::vector<Cursor> cursors;
    cursors.reserve(std::size_t(frames));
    float speed = 0;
    for (int k = 0; k < frames; ++k) {
        Cursor cursor = pointOn(shape, double(k) / (frames - 1));
        cursor.id = id;
        if (k > 0) {
            const Cursor& before = cursors.back();
            cursor.velocityX = float((cursor.x - before.x) * fps);
            cursor.velocityY = float((cursor.y - before.y) * fps);
            const float newSpeed = std::hypot(cursor.velocityX, cursor.velocityY);
            // Frame 0 has no velocity, so a difference at frame 1 would show a jump from rest; the
            // values begin at frame 2.
            cursor.acceleration = k > 1 ? float((newSpeed - speed) * fps) : 0.0f;
            speed = newSpeed;
        }
        cursors.push_back(cursor);
    }
    return cursors;
}

}  // namespace remote
