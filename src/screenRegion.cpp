#include "screenRegion.h"

#include "ofUtils.h"

int regionPixel(int size, float fraction, float low, float high) {
    // In single precision, as the whole surface always was: with low 0 and high 1 the
    // subtraction and the division are exact, so the pixel is the one float(size) * fraction
    // gives.
    return ofTruncateToInt(float(size) * ((fraction - low) / (high - low)));
}
