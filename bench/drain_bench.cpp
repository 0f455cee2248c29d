// Messages per second through one update: the drain of the queue, the drags and the echo, with
// standard output going to a pipe as it does when another program reads the echo.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ip/IpEndpointName.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_packets.h"
#include "median_reporter.h"
#include "ofAppRunner.h"
#include "ofStandardOutput.h"
#include "summary.h"
#include "testApp.h"

namespace {

// Standard output into a pipe that a thread empties, for as long as the object lives.
class StdoutToPipe {
public:
    StdoutToPipe() {
        std::cout.flush();
        std::fflush(stdout);
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        // Room for a whole update's lines, so that a reader that falls behind for a moment
        // never blocks the writer and the figure is the program's, not the reader's.
        fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        saved = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        readEnd = ends[0];
        reader = std::thread([this] {
            char buffer[65536];
            ssize_t got;
            while ((got = read(readEnd, buffer, sizeof buffer)) > 0) bytes += std::size_t(got);
        });
    }
    ~StdoutToPipe() {
        std::cout.flush();
        std::fflush(stdout);
        // Putting the saved descriptor back closes the pipe's last write end, which ends the
        // reader.
        dup2(saved, STDOUT_FILENO);
        close(saved);
        reader.join();
        close(readEnd);
    }
    StdoutToPipe(const StdoutToPipe&) = delete;
    StdoutToPipe& operator=(const StdoutToPipe&) = delete;

    std::atomic<std::size_t> bytes{0};

private:
    int saved = -1;
    int readEnd = -1;
    std::thread reader;
};

const IpEndpointName sender(127, 0, 0, 1, 50000);

enum class Stream { cursorSets, cursorFrames, accelerometer };

// The datagrams that put count messages in the queue.
std::vector<std::string> datagramsFor(Stream stream, std::size_t count) {
    std::vector<std::string> datagrams;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = float(i % 1000) / 1000;
        const float y = float(i % 777) / 777;
        switch (stream) {
            case Stream::cursorSets:
                datagrams.push_back(benchpackets::cursorSet(int(i % 8), x, y));
                break;
            case Stream::cursorFrames:
                if (i % benchpackets::messagesPerFrame == 0) {
                    datagrams.push_back(benchpackets::cursorFrame(int(i % 8), x, y, int(i)));
                }
                break;
            case Stream::accelerometer:
                datagrams.push_back(benchpackets::accelerometer(x, y, 0.5f));
                break;
        }
    }
    return datagrams;
}

// The updates of a fresh scene that take count waiting messages, a frame's share each; the
// queue is filled untimed.
void drain(benchmark::State& state, Stream stream) {
    const std::size_t count = std::size_t(state.range(0));
    const std::vector<std::string> datagrams = datagramsFor(stream, count);
    ofGetRunnerState().width = 1024;
    ofGetRunnerState().height = 768;
    StdoutToPipe output;
    for (auto _ : state) {
        testApp app;
        for (const std::string& datagram : datagrams) {
            app.receiver.takePacket(datagram.data(), datagram.size(), sender);
        }
        const auto start = std::chrono::steady_clock::now();
        while (app.receiver.hasWaitingMessages()) app.update();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(count));
}

// The floor each drain stands on: the lines it writes for those count messages, echoed alone as
// the program echoes them. A TUIO frame bundle has one line for its four messages, the "set".
void echoOnly(benchmark::State& state, Stream stream) {
    const std::size_t count = std::size_t(state.range(0));
    StdoutToPipe output;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            const float x = float(i % 1000) / 1000;
            const float y = float(i % 777) / 777;
            switch (stream) {
                case Stream::cursorSets:
                    ofEchoLine(std::int32_t(i % 8), x, y);
                    break;
                case Stream::cursorFrames:
                    if (i % benchpackets::messagesPerFrame == 0) {
                        ofEchoLine(std::int32_t(i % 8), x, y);
                    }
                    break;
                case Stream::accelerometer:
                    ofEchoLine(x, y, 0.5f);
                    break;
            }
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(count));
}

const long messagesPerUpdate = 10000;

BENCHMARK_CAPTURE(drain, cursorSets, Stream::cursorSets)
    ->Arg(messagesPerUpdate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(drain, cursorFrames, Stream::cursorFrames)
    ->Arg(messagesPerUpdate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(drain, accelerometer, Stream::accelerometer)
    ->Arg(messagesPerUpdate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(echoOnly, cursorSets, Stream::cursorSets)
    ->Arg(messagesPerUpdate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(echoOnly, cursorFrames, Stream::cursorFrames)
    ->Arg(messagesPerUpdate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(echoOnly, accelerometer, Stream::accelerometer)
    ->Arg(messagesPerUpdate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    MedianReporter reporter;
    reporter.runAll(&argc, argv);

    const struct {
        const char* stream;
        const char* figure;
        long lines;  // the echo lines its messages make
        bool goal;
    } rows[] = {
        {"cursorSets", "drain+drag+echo, TUIO set msgs", messagesPerUpdate, true},
        {"cursorFrames", "drain+drag+echo, TUIO frame bundles",
         messagesPerUpdate / benchpackets::messagesPerFrame, true},
        {"accelerometer", "drain+echo, accelerometer msgs", messagesPerUpdate, false},
    };
    for (const auto& row : rows) {
        const double drained = reporter.secondsOf(std::string("drain/") + row.stream);
        const double echoed = reporter.secondsOf(std::string("echoOnly/") + row.stream);
        if (drained <= 0 || echoed <= 0) continue;
        const double messages = messagesPerUpdate / drained;
        benchsummary::row(
            row.figure, benchsummary::figure(messages / 1e3, "k msg/s"),
            "its " + std::to_string(row.lines) + " lines echoed " + benchsummary::duration(echoed),
            benchsummary::times(drained / echoed), row.goal ? ">= 300k msg/s" : "report",
            row.goal ? benchsummary::yesNo(messages >= 300e3) : "-");
    }
    return 0;
}
