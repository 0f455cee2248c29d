#pragma once

#include "ofPoint.h"

//! A small body that coasts to a stop.
class particle {
public:
    //! Moves by the velocity, then keeps 0.59 of it.
    void update() {
        pos.x += vel.x;
        pos.y += vel.y;
        // The damping product is formed in double precision, then rounded back.
        vel.x = float(vel.x * 0.59);
        vel.y = float(vel.y * 0.59);
    }

    ofPoint pos;
    ofPoint vel;
};
