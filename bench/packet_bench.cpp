// CPU time per datagram on the receive thread, without the socket: our checks, parsing and
// queueing against oscpack's bare parse. It explains the shares that receive_bench measures,
// since the receive thread that spends less per datagram empties the socket sooner.
#include <benchmark/benchmark.h>
#include <ip/IpEndpointName.h>
#include <osc/OscPacketListener.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "bench_packets.h"
#include "median_reporter.h"
#include "ofxOscReceiver.h"
#include "summary.h"

namespace {

const IpEndpointName sender(127, 0, 0, 1, 50000);

std::string datagramFor(int kind) {
    return kind == 0 ? benchpackets::accelerometer(0.1f, -0.2f, 0.98f)
                     : benchpackets::cursorFrame(3, 0.5f, 0.25f, 1);
}

struct BareListener : osc::OscPacketListener {
    long messages = 0;
    void ProcessMessage(const osc::ReceivedMessage&, const IpEndpointName&) override { ++messages; }
};

void bareOscpack(benchmark::State& state) {
    const std::string datagram = datagramFor(int(state.range(0)));
    BareListener listener;
    for (auto _ : state) {
        listener.ProcessPacket(datagram.data(), int(datagram.size()), sender);
    }
    benchmark::DoNotOptimize(listener.messages);
}

// The receive thread's work per datagram, and the consumer's take of what it queued, which in
// the program runs on the main thread at the same time.
void ours(benchmark::State& state) {
    const std::string datagram = datagramFor(int(state.range(0)));
    ofxOscReceiver receiver;
    long taken = 0;
    for (auto _ : state) {
        receiver.takePacket(datagram.data(), datagram.size(), sender);
        while (receiver.hasWaitingMessages()) {
            ofxOscMessage message;
            receiver.getNextMessage(&message);
            ++taken;
        }
    }
    benchmark::DoNotOptimize(taken);
}

// The same with the consumer where the program has it, on another thread, taking what is
// queued every millisecond: the receive thread then also pays for the cache lines and the lock
// it shares with that thread.
void oursWithConsumer(benchmark::State& state) {
    const std::string datagram = datagramFor(int(state.range(0)));
    ofxOscReceiver receiver;
    std::atomic<bool> stopping{false};
    std::thread consumer([&] {
        while (!stopping) {
            for (std::size_t left = receiver.getNumWaitingMessages(); left > 0; --left) {
                ofxOscMessage message;
                if (!receiver.getNextMessage(&message)) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (auto _ : state) {
        receiver.takePacket(datagram.data(), datagram.size(), sender);
    }
    stopping = true;
    consumer.join();
}

BENCHMARK(bareOscpack)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ours)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(oursWithConsumer)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    MedianReporter reporter;
    reporter.runAll(&argc, argv);

    const char* names[] = {"accelerometer", "TUIO frame"};
    for (int kind = 0; kind < 2; ++kind) {
        const std::string arg = std::to_string(kind);
        const double bare = reporter.secondsOf("bareOscpack/" + arg);
        const double mine = reporter.secondsOf("ours/" + arg);
        if (bare <= 0 || mine <= 0) continue;
        benchsummary::row(std::string("CPU per datagram, ") + names[kind],
                          benchsummary::duration(mine), "oscpack " + benchsummary::duration(bare),
                          benchsummary::times(mine / bare), "report (explains receive)", "-");
        const double threaded = reporter.secondsOf("oursWithConsumer/" + arg);
        if (threaded <= 0) continue;
        benchsummary::row(
            std::string("receive thread per datagram, ") + names[kind],
            benchsummary::duration(threaded), "oscpack " + benchsummary::duration(bare),
            benchsummary::times(threaded / bare), "report (consumer on a thread)", "-");
    }
    return 0;
}
