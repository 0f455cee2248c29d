#pragma once

//! A point or vector in window pixels; this program keeps z at 0.
class ofPoint {
public:
    ofPoint(float x = 0, float y = 0, float z = 0) : x(x), y(y), z(z) {}

    //! Assigns all three coordinates.
    void set(float px, float py, float pz = 0) {
        x = px;
        y = py;
        z = pz;
    }

    float x;
    float y;
    float z;
};
