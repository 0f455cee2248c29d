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

// Draws where the order of the roundings shows: the product (high - low) * r is formed in single
// precision from r already rounded to float, and only then scaled and added to low in double.
TEST(Random, ProductInSinglePrecisionThenScaleAndSumInDouble) {
    struct Case {
        float min, max;
        int draw;
        float expected;
    };
    const Case cases[] = {
        {-3, 3, 1957747793, 0x1.3c252cp+1f},         {-3, 3, 1649760492, 0x1.9c003p+0f},
        {-3, 3, 596516649, -0x1.555688p+0f},         {-3, 3, 1189641421, 0x1.4b977p-2f},
        {-2.25f, 2.25f, 596516649, -0x1.0000e6p+0f}, {-2.25f, 2.25f, 1000000007, -0x1.3c774p-3f},
        {-2.25f, 2.25f, 2000000001, 0x1.f0e23p+0f},  {-1, 1, 1957747793, 0x1.a586e4p-1f},
        {-1, 1, 1189641421, 0x1.ba1f4p-4f},
    };
    // The careless forms this table tells apart from the rule.
    const auto productRoundedOnce = [](const Case& c) {
        const double product = double(c.max - c.min) * double(c.draw);
        return float(c.min + double(float(product)) * (1.0 / 2147483648.0));
    };
    const auto productInDouble = [](const Case& c) {
        return float(c.min + double(c.max - c.min) * double(c.draw) * (1.0 / 2147483648.0));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ofRandom(" << c.min << ", " << c.max << ") with draw " << c.draw);
        EXPECT_EQ(ofRandomFromDraw(c.min, c.max, c.draw), c.expected);
        ASSERT_NE(productInDouble(c), c.expected) << "a product kept in double would pass";
        // Twice a float is exact in either precision, so only the wider ranges tell these apart.
        if (c.max - c.min != 2) {
            ASSERT_NE(productRoundedOnce(c), c.expected) << "a product rounded once would pass";
        }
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
