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

//! One round of two runs made one right after the other: what is measured and what it is set
//! against. 0 or below for a run that failed.
struct Pair {
    double measured = 0;
    double reference = 0;
};

//! The median of the rounds' own ratios, measured over reference, of the rounds where both ran.
//! A process settles in one of two speeds for its whole run, and a shared host moves a run by a
//! fifth either way; the two runs of a round meet the same load, so this moves only when the
//! code does.
inline double pairedRatio(const std::vector<Pair>& rounds) {
    std::vector<double> ratios;
    for (const Pair& round : rounds) {
        if (round.measured > 0 && round.reference > 0)
            ratios.push_back(round.measured / round.reference);
    }
    return median(std::move(ratios));
}

//! The median of one side of the rounds, of those where it ran.
inline double medianOf(const std::vector<Pair>& rounds, double Pair::*side) {
    std::vector<double> ran;
    for (const Pair& round : rounds) {
        if (round.*side > 0) ran.push_back(round.*side);
    }
    return median(std::move(ran));
}

}  // namespace statistics
