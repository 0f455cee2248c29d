#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints Google Benchmark's usual table and keeps each benchmark's seconds per iteration, the
// median where there are repetitions, for the summary rows a benchmark program ends with.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Single runs come before their aggregates, so a median replaces them.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double perIteration = run.real_accumulated_time / double(run.iterations);
            const std::string& function = run.run_name.function_name;
            seconds[function] = perIteration;
            if (!run.run_name.args.empty())
                seconds[function + "/" + run.run_name.args] = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    //! Seconds per iteration of "function/arguments", or of "function" alone (the last one
    //! reported); 0 for a benchmark that did not run.
    double secondsOf(const std::string& name) const {
        const auto it = seconds.find(name);
        return it == seconds.end() ? 0.0 : it->second;
    }

    //! Runs the benchmarks the command line selects, reporting through this reporter.
    void runAll(int* argc, char** argv) {
        benchmark::Initialize(argc, argv);
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
    }

private:
    std::map<std::string, double> seconds;
};
