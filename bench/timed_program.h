#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "probe.h"
#include "statistics.h"

// One run of the real program with the probe preloaded to time its swaps; its echo lines and
// its swap times are collected by threads of their own as they arrive. Not
// xsession::ProgramRun, which keeps the output in files: here what counts is when each line
// arrives.
class TimedProgram {
public:
    //! Starts command (the binary first) with DISPLAY set to display, its standard error into
    //! the file errorPath, or /dev/null when it is empty. Throws std::runtime_error when it
    //! cannot make its pipes.
    TimedProgram(std::vector<std::string> command, const std::string& display,
                 const std::string& errorPath = "") {
        std::vector<char*> arguments;
        for (std::string& argument : command) arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        int output[2];
        int swaps[2];
        if (pipe(output) != 0 || pipe(swaps) != 0) throw std::runtime_error("pipe failed");
        fcntl(swaps[1], F_SETFL, O_NONBLOCK);
        // Room for a burst of lines, so that the reader never makes the program drop one.
        fcntl(output[0], F_SETPIPE_SZ, 1 << 20);
        started = xsession::nowNanoseconds();
        pid = fork();
        if (pid == 0) {
            close(output[0]);
            close(swaps[0]);
            dup2(output[1], STDOUT_FILENO);
            const int error = errorPath.empty()
                                  ? open("/dev/null", O_WRONLY)
                                  : open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(error, STDERR_FILENO);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("LD_PRELOAD", EMBERTRAIL_PROBE, 1);
            setenv("EMBERTRAIL_SWAP_FD", std::to_string(swaps[1]).c_str(), 1);
            execv(arguments[0], arguments.data());
            _exit(127);
        }
        close(output[1]);
        close(swaps[1]);
        outputFd = output[0];
        swapFd = swaps[0];
        outputReader = std::thread([this] { readLines(); });
        swapReader = std::thread([this] { readSwaps(); });
    }
    ~TimedProgram() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        outputReader.join();
        swapReader.join();
        close(outputFd);
        close(swapFd);
    }
    TimedProgram(const TimedProgram&) = delete;
    TimedProgram& operator=(const TimedProgram&) = delete;

    //! When it was started, on the probe's clock.
    std::int64_t startedAt() const { return started; }
    //! Waits for the first swap; its time, or -1 after seconds.
    std::int64_t firstSwap(double seconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!swapTimes.empty()) return swapTimes.front();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -1;
    }
    std::size_t swapCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return swapTimes.size();
    }
    //! The median interval between the swaps from index first on.
    double medianFrameSecondsFrom(std::size_t first) {
        std::vector<double> intervals;
        std::lock_guard<std::mutex> lock(mutex);
        for (std::size_t i = first + 1; i < swapTimes.size(); ++i) {
            intervals.push_back(double(swapTimes[i] - swapTimes[i - 1]) * 1e-9);
        }
        return statistics::median(intervals);
    }
    //! The median interval between the swaps from the time since on.
    double medianFrameSecondsSince(std::int64_t since) {
        std::size_t first;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = std::size_t(std::lower_bound(swapTimes.begin(), swapTimes.end(), since) -
                                swapTimes.begin());
        }
        return medianFrameSecondsFrom(first);
    }
    //! The median interval of the 21 swaps around the first swap after at: the frame time the
    //! program ran at then, which a scene that grows while it is sampled changes, and one
    //! stalled frame does not. -1 while fewer swaps have been seen.
    double frameSecondsAround(std::int64_t at) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto next = std::upper_bound(swapTimes.begin(), swapTimes.end(), at);
        const std::ptrdiff_t index = next - swapTimes.begin();
        const std::ptrdiff_t size = std::ptrdiff_t(swapTimes.size());
        const std::ptrdiff_t first = std::max<std::ptrdiff_t>(1, index - 10);
        const std::ptrdiff_t last = std::min(size - 1, index + 10);
        std::vector<double> intervals;
        for (std::ptrdiff_t i = first; i <= last; ++i) {
            intervals.push_back(double(swapTimes[std::size_t(i)] - swapTimes[std::size_t(i - 1)]) *
                                1e-9);
        }
        return intervals.empty() ? -1 : statistics::median(intervals);
    }
    //! When the first echo line of cursor id (0 or more) was read, or -1 while none has been.
    std::int64_t echoReadAt(int id) {
        std::lock_guard<std::mutex> lock(mutex);
        return id >= 0 && std::size_t(id) < echoTimes.size() ? echoTimes[std::size_t(id)] : -1;
    }
    //! How many echo lines of cursors with a negative id have been read.
    std::size_t negativeIdEchoes() {
        std::lock_guard<std::mutex> lock(mutex);
        return negativeEchoes;
    }

private:
    void readLines() {
        std::string pending;
        char buffer[65536];
        ssize_t got;
        while ((got = read(outputFd, buffer, sizeof buffer)) > 0) {
            const std::int64_t at = xsession::nowNanoseconds();
            pending.append(buffer, std::size_t(got));
            std::size_t start = 0;
            std::lock_guard<std::mutex> lock(mutex);
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
                 start = end + 1) {
                // A cursor's line starts with its integer id; a tilt's line with a float.
                int id = 0;
                int used = 0;
                const char* line = pending.c_str() + start;
                if (std::sscanf(line, "%d%n", &id, &used) != 1 || line[used] != ' ') continue;
                if (id < 0) {
                    ++negativeEchoes;
                    continue;
                }
                if (echoTimes.size() <= std::size_t(id)) echoTimes.resize(std::size_t(id) + 1, -1);
                if (echoTimes[std::size_t(id)] < 0) echoTimes[std::size_t(id)] = at;
            }
            pending.erase(0, start);
        }
    }
    void readSwaps() {
        std::int64_t at;
        while (read(swapFd, &at, sizeof at) == sizeof at) {
            std::lock_guard<std::mutex> lock(mutex);
            swapTimes.push_back(at);
        }
    }

    std::int64_t started = 0;
    pid_t pid = -1;
    int outputFd = -1;
    int swapFd = -1;
    std::thread outputReader;
    std::thread swapReader;
    std::mutex mutex;
    std::vector<std::int64_t> swapTimes;
    std::vector<std::int64_t> echoTimes;
    std::size_t negativeEchoes = 0;
};
