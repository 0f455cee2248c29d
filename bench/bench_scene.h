#pragma once

#include <cmath>

// The trail the frame benchmarks draw, shared so that the rendering and the latency figures
// speak of the same scene.
namespace benchscene {

struct Position {
    float x;
    float y;
};

//! Point i of a trail as a drag leaves it on a 1024 × 768 screen, a few pixels after the one
//! before, looping over most of the screen; every 2000 points go round the same figure again.
inline Position trailPoint(int i) {
    const double t = 2 * M_PI * i / 2000.0;
    return {float(512 + 440 * std::sin(3 * t)), float(400 + 330 * std::sin(2 * t))};
}

}  // namespace benchscene
