// The medians and percentiles the benchmarks' figures are read with.
#include "statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Statistics, MedianAndPercentilesOfAFewValues) {
    const struct {
        std::vector<double> values;
        double share;
        double expected;
    } cases[] = {
        {{}, 0.5, -1},
        {{}, 0.99, -1},
        {{7}, 0.5, 7},
        {{7}, 0.99, 7},
        {{3, 1, 2}, 0.5, 2},
        // Of an even count, the upper of the two in the middle.
        {{4, 1, 3, 2}, 0.5, 3},
        {{0.25, 0.125}, 0.5, 0.25},
        {{5, 1, 4, 2, 3}, 0, 1},
        {{5, 1, 4, 2, 3}, 0.99, 5},
        {{5, 1, 4, 2, 3}, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.values.size() << " values, share " << c.share);
        EXPECT_EQ(statistics::percentile(c.values, c.share), c.expected);
        if (c.share == 0.5) {
            EXPECT_EQ(statistics::median(c.values), c.expected);
        }
    }
    // 100 values 1 to 100: the 99th percentile is the hundredth value, the median the 51st.
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    EXPECT_EQ(statistics::percentile(hundred, 0.99), 100);
    EXPECT_EQ(statistics::median(hundred), 51);
}

}  // namespace
