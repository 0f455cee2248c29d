#pragma once

#include <cstdint>

#include "ofPoint.h"

//! Names a trail: a TUIO cursor's session id, or the pointer's, which no 32-bit id can be.
using trailId = std::int64_t;
constexpr trailId pointerTrail = trailId(1) << 32;

//! A small body that coasts to a stop.
class particle {
public:
    //! Moves by the velocity, then keeps 0.59 of it.
    void update();

    ofPoint pos;
    ofPoint vel;
    //! The trail that shed it, whose polyline joins it; every particle is the pointer's
    //! unless each cursor draws a trail of its own.
    trailId trail = pointerTrail;
};
