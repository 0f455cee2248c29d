#pragma once

#include "ofPoint.h"

//! A small body that coasts to a stop.
class particle {
public:
    //! Moves by the velocity, then keeps 0.59 of it.
    void update();

    ofPoint pos;
    ofPoint vel;
};
