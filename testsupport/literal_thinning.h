#pragma once

#include <vector>

#include "particle.h"

// The particle step and thinning as first written: visit each particle, erasing the oldest
// while over the limit. Quadratic in the count above the limit, so the program no longer runs
// it; the tests and the benchmark keep it as the reference the real step must match.
inline void literalParticleStep(std::vector<particle>& particles, float q, float w) {
    for (std::size_t j = 0; j < particles.size(); ++j) {
        particles[j].update();
        particles[j].pos.y += 20 * q;
        particles[j].pos.x += 20 * w;
        if (particles.size() > 600) particles.erase(particles.begin());
    }
}
