#pragma once

#include <cmath>
#include <random>
#include <vector>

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

//! The 600 particles of the frame benchmarks, at rest, scattered over the screen below the
//! status line.
inline std::vector<Position> particlePositions() {
    std::mt19937 generator(600);
    std::uniform_real_distribution<float> x(20, 1004);
    std::uniform_real_distribution<float> y(40, 748);
    std::vector<Position> positions(600);
    // One statement each, so that x is drawn before y whatever the compiler's order.
    for (Position& at : positions) {
        at.x = x(generator);
        at.y = y(generator);
    }
    return positions;
}

//! The seed the picture runs start the C library's generator from, so that the programs that
//! draw the scene with std::rand jitter it alike.
constexpr unsigned pictureSeed = 1;

}  // namespace benchscene
