// Where a tracker's cursor lands on a screen that shows a part of its surface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "ofUtils.h"
#include "screenRegion.h"

namespace {

// The pixel the whole surface always gave, before there were regions.
int wholeSurfacePixel(int size, float fraction) { return ofTruncateToInt(float(size) * fraction); }

float floatWithBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(ScreenRegion, TheWholeSurfaceGivesBitForBitThePixelItAlwaysGave) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float named[] = {0.0f, -0.0f, 0.5f, 0.25f, 0.9999f, 1.0f, -0.0005f, -0.002f, 1.5f, 3e6f,
                           -3e6f, 1e30f, -1e30f, infinity, -infinity, 1e-45f, -1e-45f,
                           std::nanf(""),
                           // Where the single-precision product rounds up to a whole pixel
                           // that a double-precision one stays below.
                           0.501302063f, 0.505208313f, 0.500732064f, 0.500925899f};
    const int sizes[] = {1024, 768, 1366, 1080, 1, 0};
    for (const int size : sizes) {
        for (const float fraction : named) {
            EXPECT_EQ(regionPixel(size, fraction, 0, 1), wholeSurfacePixel(size, fraction))
                << size << " × " << fraction;
        }
    }
    // The exact cases above, as numbers, so that both formulas cannot drift together.
    EXPECT_EQ(regionPixel(768, 0.501302063f, 0, 1), 385);
    EXPECT_EQ(regionPixel(1366, 0.500732064f, 0, 1), 684);
    EXPECT_EQ(regionPixel(1024, 3e6f, 0, 1), INT_MAX);
    EXPECT_EQ(regionPixel(1024, -infinity, 0, 1), INT_MIN);
    EXPECT_EQ(regionPixel(1024, std::nanf(""), 0, 1), 0);

    // And a million fractions of every sign and size: every bit pattern alike, NaNs included.
    std::mt19937 bits(17);
    for (int k = 0; k < 1000000; ++k) {
        const float fraction = floatWithBits(std::uint32_t(bits()));
        const int size = sizes[k % 4];
        const int pixel = regionPixel(size, fraction, 0, 1);
        if (pixel != wholeSurfacePixel(size, fraction)) {
            ADD_FAILURE() << size << " × " << fraction << " gives " << pixel;
            break;
        }
    }
}

TEST(ScreenRegion, EachPartSpansItsScreenAndPutsTheRestOffIt) {
    const struct {
        int size;
        float fraction;
        float low;
        float high;
        int pixel;
    } cases[] = {
        // Two screens side by side, 1024 wide each: the left half and the right half.
        {1024, 0.25f, 0.0f, 0.5f, 512},
        {1024, 0.0f, 0.0f, 0.5f, 0},
        {1024, 0.4999f, 0.0f, 0.5f, 1023},
        {1024, 0.5f, 0.0f, 0.5f, 1024},
        {1024, 0.75f, 0.0f, 0.5f, 1536},
        {1024, 0.75f, 0.5f, 1.0f, 512},
        {1024, 0.5f, 0.5f, 1.0f, 0},
        {1024, 0.25f, 0.5f, 1.0f, -512},
        {1024, 0.4999f, 0.5f, 1.0f, 0},
        {1024, 0.499f, 0.5f, 1.0f, -2},
        {1024, 1.0f, 0.5f, 1.0f, 1024},
        // The upper and lower halves of a 768-high pair.
        {768, 0.25f, 0.0f, 0.5f, 384},
        {768, 0.75f, 0.5f, 1.0f, 384},
        {768, 0.1f, 0.5f, 1.0f, -614},
        // Thirds and other parts, in single precision: a double-precision mapping lands one
        // pixel lower on each of these.
        {1024, 0.460253924f, 0.3f, 0.6f, 547},
        {768, 0.567578137f, 0.3f, 0.6f, 685},
        {768, 0.467447907f, 0.25f, 0.75f, 334},
        {1366, 0.770863831f, 0.5f, 1.0f, 740},
        {1366, 0.378477305f, 0.25f, 0.75f, 351},
        // Far off the part: the nearest int, or 0 for what is not a number.
        {1024, 1e30f, 0.5f, 1.0f, INT_MAX},
        {1024, -1e30f, 0.5f, 1.0f, INT_MIN},
        {1024, std::nanf(""), 0.5f, 1.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(regionPixel(c.size, c.fraction, c.low, c.high), c.pixel)
            << c.size << " × " << c.fraction << " in " << c.low << ".." << c.high;
    }
}

}  // namespace
