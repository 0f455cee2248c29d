#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Figures read off repeated measurements. No values give -1, below any duration, rate or share,
// so that a caller's check for a measurement that failed every time also catches that.
namespace statistics {

//! The value share of the way up the sorted values: 0.5 the median, 0.99 the 99th percentile.
inline double percentile(std::vector<double> values, double share) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, std::size_t(share * double(values.size())));
    return values[index];
}

//! The middle value; of an even count, the upper of the two in the middle.
inline double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

}  // namespace statistics
