#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Every benchmark adds its headline figures to one file that bench/run.sh turns into the
// closing table, so that a run of several programs still ends with one answer.
namespace benchsummary {

//! Appends one row: what was measured, the figure, its reference, their ratio and whether the
//! goal holds. held is "yes", "no" or "-" when a figure only reports. Any thread.
inline void row(const std::string& figure, const std::string& measured,
                const std::string& reference, const std::string& ratio, const std::string& goal,
                const std::string& held) {
    std::printf("%-44s %-16s %-22s %-10s %-22s %s\n", figure.c_str(), measured.c_str(),
                reference.c_str(), ratio.c_str(), goal.c_str(), held.c_str());
    std::fflush(stdout);
    const char* path = std::getenv("EMBERTRAIL_BENCH_SUMMARY");
    if (path == nullptr || *path == '\0') return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), measured.c_str(),
                     reference.c_str(), ratio.c_str(), goal.c_str(), held.c_str());
        std::fclose(file);
    }
}

//! A number with a unit, printed with three significant digits.
inline std::string figure(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g %s", value, unit);
    return text;
}

//! A duration given in seconds, in the unit that reads best.
inline std::string duration(double seconds) {
    if (seconds >= 1) return figure(seconds, "s");
    if (seconds >= 1e-3) return figure(seconds * 1e3, "ms");
    if (seconds >= 1e-6) return figure(seconds * 1e6, "us");
    return figure(seconds * 1e9, "ns");
}

//! A ratio, as 1.23x.
inline std::string times(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio >= 100 ? "%.0fx" : "%.3gx", ratio);
    return text;
}

inline std::string yesNo(bool held) { return held ? "yes" : "no"; }

}  // namespace benchsummary
