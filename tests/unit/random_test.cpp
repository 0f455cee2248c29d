// ofRandom over the C library's rand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ofUtils.h"

namespace {

TEST(Random, ScalesKnownDrawsOntoTheRange) {
    struct Case {
        float min, max;
        int draw;
        float expected;
    };
    const Case cases[] = {
        {-1, 1, 0, -1},       // the lowest draw gives the lower bound
        {-1, 1, 1 << 30, 0},  // half way
        {-3, 3, 1 << 30, 0},
        {-2.25f, 2.25f, 0, -2.25f},
        {-1, 1, 2147483647, 1},            // the largest draw rounds up to the upper bound
        {-1, 1, 2147483584, 1},            // ... and so do the 63 below it
        {-1, 1, 2147483583, 0.99999988f},  // the first that stays below: 1 - 2^-23
        {3, -3, 1 << 29, -1.5f},           // bounds in either order
        {-3, 3, 3, -3},                    // tiny steps are lost in the single-precision sum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ofRandomFromDraw(c.min, c.max, c.draw), c.expected)
            << "ofRandom(" << c.min << ", " << c.max << ") with draw " << c.draw;
    }
}

TEST(Random, TakesOneDrawPerCallAndNoneForEqualBounds) {
    std::srand(1234);
    const int first = std::rand();
    const int second = std::rand();

    std::srand(1234);
    EXPECT_EQ(ofRandom(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(ofRandom(-1, 1), ofRandomFromDraw(-1, 1, first));
    EXPECT_EQ(ofRandom(-3, 3), ofRandomFromDraw(-3, 3, second));
}

TEST(Random, StaysWithinTheBounds) {
    std::srand(5);
    for (int i = 0; i < 100000; ++i) {
        const float value = ofRandom(-2.25f, 2.25f);
        ASSERT_GE(value, -2.25f);
        ASSERT_LE(value, 2.25f);
    }
}

}  // namespace
