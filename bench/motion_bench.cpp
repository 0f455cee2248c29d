// The motion step with its thinning, against the front-erasing loop it replaced (bit for bit),
// against that same loop over a deque, the plainest linear way to write it, and against a plain
// loop over a vector that steps every particle and erases as many from the front at once: the
// least any step over a vector can do, and as bound by the machine's memory as ours at 10^6.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "literal_thinning.h"
#include "median_reporter.h"
#include "summary.h"
#include "testApp.h"

namespace {

const float tiltQ = 0.037f;
const float tiltW = -0.41f;

std::vector<particle> scatteredParticles(std::size_t count) {
    std::mt19937 generator{static_cast<unsigned>(count)};
    std::uniform_real_distribution<float> position(0, 1024);
    std::uniform_real_distribution<float> velocity(-1, 1);
    std::vector<particle> particles(count);
    for (particle& p : particles) {
        p.pos.set(position(generator), position(generator), 0);
        p.vel.set(velocity(generator), velocity(generator), 0);
    }
    return particles;
}

bool identical(const std::vector<particle>& a, const std::vector<particle>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(particle)) == 0);
}

// Whether the program's step left what the literal loop leaves, per count; filled by the
// literal benchmark, which has the literal result at hand anyway.
std::map<long, bool> sameResult;
// The same for the deque's loop.
std::map<long, bool> dequeSameResult;

// The particles after one step of the program's own update from these, untimed: what each
// reference is compared with.
std::vector<particle> programStepFrom(const std::vector<particle>& particles) {
    testApp app;
    app.q = tiltQ;
    app.w = tiltW;
    app.particles = particles;
    app.update();
    return app.particles;
}

// One step of the program's own update from a full queue of count particles. The copy that
// refills the queue is left out of the time.
void programStep(benchmark::State& state) {
    const std::size_t count = std::size_t(state.range(0));
    const std::vector<particle> initial = scatteredParticles(count);
    testApp app;
    app.q = tiltQ;
    app.w = tiltW;
    for (auto _ : state) {
        app.particles = initial;
        const auto start = std::chrono::steady_clock::now();
        app.update();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(app.particles.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void literalStep(benchmark::State& state) {
    const std::size_t count = std::size_t(state.range(0));
    const std::vector<particle> initial = scatteredParticles(count);
    std::vector<particle> particles;
    for (auto _ : state) {
        particles = initial;
        const auto start = std::chrono::steady_clock::now();
        literalParticleStep(particles, tiltQ, tiltW);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(particles.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    sameResult[long(count)] = identical(programStepFrom(initial), particles);
}

// The literal loop with the particles in a deque, whose front erases in constant time: the same
// visits by construction, and linear, so it is the step a faster program step has to beat.
void dequeStep(benchmark::State& state) {
    const std::size_t count = std::size_t(state.range(0));
    const std::vector<particle> scattered = scatteredParticles(count);
    const std::deque<particle> initial(scattered.begin(), scattered.end());
    std::deque<particle> particles;
    for (auto _ : state) {
        particles = initial;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t j = 0; j < particles.size(); ++j) {
            particles[j].update();
            particles[j].pos.y += 20 * tiltQ;
            particles[j].pos.x += 20 * tiltW;
            if (particles.size() > 600) particles.pop_front();
        }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(&particles.front());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    dequeSameResult[long(count)] = identical(
        programStepFrom(scattered), std::vector<particle>(particles.begin(), particles.end()));
}

// Every particle stepped once, then the oldest erased in one go, as many as ours removes: no
// visit passed over, no bookkeeping. Its time per particle shows what the machine's caches and
// memory make of each count, which ours meets too.
void plainVectorStep(benchmark::State& state) {
    const std::size_t count = std::size_t(state.range(0));
    const std::vector<particle> initial = scatteredParticles(count);
    const std::size_t removed = count > 600 ? std::min(count - 600, (count + 1) / 2) : 0;
    std::vector<particle> particles;
    for (auto _ : state) {
        particles = initial;
        const auto start = std::chrono::steady_clock::now();
        for (particle& p : particles) {
            p.update();
            p.pos.y += 20 * tiltQ;
            p.pos.x += 20 * tiltW;
        }
        particles.erase(particles.begin(), particles.begin() + std::ptrdiff_t(removed));
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(particles.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// The program's step and the references, timed alike: 10^3 to 10^6 particles, the median of nine.
void linearStepRuns(benchmark::internal::Benchmark* runs) {
    runs->RangeMultiplier(10)
        ->Range(1000, 1000000)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.1)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(programStep)->Apply(linearStepRuns);
BENCHMARK(dequeStep)->Apply(linearStepRuns);
BENCHMARK(plainVectorStep)->Apply(linearStepRuns);
// The literal loop takes seconds at 10^5, so it runs there only twice.
BENCHMARK(literalStep)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(literalStep)->Arg(100000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    MedianReporter reporter;
    // The sizes are compared with one another, so their repetitions take turns: a drift in the
    // machine's speed during the run then falls on all of them alike.
    std::vector<char*> arguments(argv, argv + argc);
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleaved);
    int argumentCount = int(arguments.size());
    reporter.runAll(&argumentCount, arguments.data());

    const double program = reporter.secondsOf("programStep/100000");
    const double literal = reporter.secondsOf("literalStep/100000");
    // Quadratic against linear: any linear step is far ahead, so this one only reports.
    if (program > 0 && literal > 0) {
        const double speedup = literal / program;
        benchsummary::row("motion step, N=1e5", benchsummary::duration(program),
                          "literal " + benchsummary::duration(literal),
                          benchsummary::times(speedup), "report", "-");
    }

    // The row that can lose: any step slower than linear, or a linear one with more work per
    // particle than the plain loop, falls behind the deque.
    const std::pair<long, const char*> plainSizes[] = {{100000, "1e5"}, {1000000, "1e6"}};
    for (const auto& [count, size] : plainSizes) {
        const std::string arg = std::to_string(count);
        const double ours = reporter.secondsOf("programStep/" + arg);
        const double plain = reporter.secondsOf("dequeStep/" + arg);
        if (ours <= 0 || plain <= 0) continue;
        benchsummary::row(std::string("motion step vs plain deque loop, N=") + size,
                          benchsummary::duration(ours), "deque " + benchsummary::duration(plain),
                          benchsummary::times(ours / plain), "<= 1x (no slower)",
                          benchsummary::yesNo(ours <= plain));
    }

    // Linear is what the plain loop is at each count, whatever the host's caches and memory
    // make of it: ours must be no slower than it at every count, which a step worse than linear
    // fails by far at 10^5 and 10^6. The ratios differ from count to count (ours steps a quarter
    // of the particles, and erasing half of them weighs more once they no longer fit in the
    // cache), so their spread only reports.
    double lowest = 0;
    double highest = 0;
    for (long count = 1000; count <= 1000000; count *= 10) {
        const std::string arg = std::to_string(count);
        const double ours = reporter.secondsOf("programStep/" + arg);
        const double plain = reporter.secondsOf("plainVectorStep/" + arg);
        if (ours <= 0 || plain <= 0) continue;
        const double ratio = ours / plain;
        benchsummary::row("motion step vs plain vector loop, N=" + arg,
                          benchsummary::duration(ours), "plain " + benchsummary::duration(plain),
                          benchsummary::times(ratio), "<= 1x (linear)",
                          benchsummary::yesNo(ratio <= 1));
        lowest = lowest == 0 ? ratio : std::min(lowest, ratio);
        highest = std::max(highest, ratio);
    }
    if (lowest > 0) {
        benchsummary::row("motion step / plain loop, spread N=1e3..1e6",
                          "max " + benchsummary::times(highest),
                          "min " + benchsummary::times(lowest),
                          benchsummary::times(highest / lowest), "report", "-");
    }

    bool allSame = !sameResult.empty();
    std::string counts;
    for (const auto& [count, same] : sameResult) {
        allSame = allSame && same;
        counts += (counts.empty() ? "N=" : ",") + std::to_string(count);
    }
    if (!sameResult.empty()) {
        benchsummary::row("motion step = literal loop, bit for bit", allSame ? "same" : "DIFFERENT",
                          counts, "-", "identical", benchsummary::yesNo(allSame));
    }
    bool dequeSame = !dequeSameResult.empty();
    for (const auto& [count, same] : dequeSameResult) dequeSame = dequeSame && same;
    if (!dequeSameResult.empty()) {
        benchsummary::row("motion step = deque loop, bit for bit", dequeSame ? "same" : "DIFFERENT",
                          "N=1e3..1e6", "-", "identical", benchsummary::yesNo(dequeSame));
    }
    return 0;
}
