#include "particle.h"

void particle::update() {
    pos.x += vel.x;
    pos.y += vel.y;
    // The damping product is formed in double precision, then rounded back.
    vel.x = float(vel.x * 0.59);
    vel.y = float(vel.y * 0.59);
}
