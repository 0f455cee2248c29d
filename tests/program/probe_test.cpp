// The probe that the load tests and latency_bench preload into the real program: it records
// what its environment asks for, the swap times alone as well as with the frame count and the
// reports.
#include "probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xsession.h"

namespace {

using xsession::nowNanoseconds;
using xsession::Probe;
using xsession::ProbeAsks;
using xsession::ProgramRun;
using xsession::XvfbSession;

// The read end of a pipe whose write end a program inherits, read to its end on a thread of
// its own, so that the program never waits on a full pipe.
class SwapTimes {
public:
    SwapTimes() {
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        reader = std::thread([this] {
            std::int64_t at;
            while (read(ends[0], &at, sizeof at) == sizeof at) {
                std::lock_guard<std::mutex> lock(mutex);
                times.push_back(at);
            }
        });
    }
    ~SwapTimes() {
        closeWriteEnd();
        if (reader.joinable()) reader.join();
        close(ends[0]);
    }
    SwapTimes(const SwapTimes&) = delete;
    SwapTimes& operator=(const SwapTimes&) = delete;

    int writeEnd() const { return ends[1]; }
    //! Once the program has it: the read ends when every copy of the write end is closed.
    void closeWriteEnd() {
        if (ends[1] >= 0) close(ends[1]);
        ends[1] = -1;
    }
    //! Waits for the program's end to end the reading; every time it wrote. The test's thread.
    std::vector<std::int64_t> all() {
        closeWriteEnd();
        reader.join();
        return times;
    }
    //! The times read so far. Any thread.
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }

private:
    int ends[2] = {-1, -1};
    std::thread reader;
    std::mutex mutex;
    std::vector<std::int64_t> times;
};

TEST(Probe, RecordsWhatItsEnvironmentAsksFor) {
    XvfbSession session;
    for (const bool framesAndReports : {false, true}) {
        SCOPED_TRACE(framesAndReports ? "swap times, frames and reports" : "swap times alone");
        SwapTimes swaps;
        const std::int64_t startedAt = nowNanoseconds();
        Probe probe(ProbeAsks{framesAndReports, swaps.writeEnd()});
        ProgramRun program{session};
        probe.restoreEnvironment();
        swaps.closeWriteEnd();

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (swaps.count() < 5 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(swaps.count(), 5u) << "no swap times: " << program.standardError();
        session.shell("xdotool mousemove 600 500 key Escape");
        ASSERT_EQ(program.waitForExit(10), 0) << program.standardError();

        const std::vector<std::int64_t> times = swaps.all();
        EXPECT_GE(times.front(), startedAt);
        EXPECT_LE(times.back(), nowNanoseconds());
        for (std::size_t i = 1; i < times.size(); ++i) {
            ASSERT_LE(times[i - 1], times[i]) << "swap " << i << " is earlier than the one before";
        }
        if (framesAndReports) {
            // Each swap both counts a frame and writes its time.
            EXPECT_EQ(probe.frames(), times.size());
            EXPECT_FALSE(probe.report("start-report").empty());
            EXPECT_FALSE(probe.report("exit-report").empty());
        } else {
            EXPECT_EQ(probe.frames(), 0u);
        }
    }
}

}  // namespace
