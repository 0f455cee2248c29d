#pragma once

//! The part of a tracker's surface one screen shows, in fractions of the surface from its
//! top-left corner: the whole of it unless several screens share one tracker.
struct screenRegion {
    float x0 = 0;
    float y0 = 0;
    float x1 = 1;
    float y1 = 1;
};

//! The pixel along a screen side of size pixels where a tracker's fraction lands, the side
//! showing the tracker's span from low to high: (fraction - low) / (high - low) of size,
//! truncated toward zero. Fractions outside the span land off the screen; a product outside
//! the int range takes the nearest bound and one that is not a number gives 0.
int regionPixel(int size, float fraction, float low, float high);
