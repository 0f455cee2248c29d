#include "ofStandardOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

class StandardOutputState {
public:
    ~StandardOutputState() { report(true); }
    StandardOutputState() = default;
    StandardOutputState(const StandardOutputState&) = delete;
    StandardOutputState& operator=(const StandardOutputState&) = delete;

    bool ready() {
        if (gone) return false;
        pollfd output{STDOUT_FILENO, POLLOUT, 0};
        int polled;
        do {
            polled = poll(&output, 1, 0);
        } while (polled < 0 && errno == EINTR);
        if (polled == 1 && (output.revents & POLLNVAL) != 0) {
            stop("standard output is closed");
            return false;
        }
        // A pipe whose reader has gone polls as an error: the write then fails with EPIPE and
        // says so.
        if (polled == 1 && (output.revents & (POLLOUT | POLLERR)) != 0) {
            report(false);
            return true;
        }
        ++dropped;
        report(false);
        return false;
    }

    void written() {
        if (std::cout.good()) {
            failing = false;
            return;
        }
        const int error = errno;
        // The stream and the C library's stdout both keep a failure until cleared; cleared,
        // the next line tries again.
        std::cout.clear();
        std::clearerr(stdout);
        if (error == EPIPE) {
            stop("standard output is gone (its reader has closed it)");
            return;
        }
        ++lost;
        if (!failing) {
            failing = true;
            say(std::string("writing standard output failed: ") + std::strerror(error) +
                "; echo lines are lost until writes succeed again");
        }
        report(false);
    }

private:
    void stop(const std::string& why) {
        gone = true;
        say(why + "; no more echo lines are written");
    }

    // Counts since the last line on the error stream, said at most once a second and at exit.
    void report(bool atExit) {
        if (dropped == 0 && lost == 0) return;
        const Clock::time_point now = Clock::now();
        if (!atExit && reportedOnce && now - lastReport < std::chrono::seconds(1)) return;
        std::string line;
        if (dropped > 0) {
            line += "standard output is not being read: dropped " + std::to_string(dropped) +
                    (dropped == 1 ? " echo line" : " echo lines");
        }
        if (lost > 0) {
            if (!line.empty()) line += "; ";
            line += "writing standard output failed: lost " + std::to_string(lost) +
                    (lost == 1 ? " echo line" : " echo lines");
        }
        if (!say(line)) return;
        dropped = 0;
        lost = 0;
        reportedOnce = true;
        lastReport = now;
    }

    // The error stream may be the same stalled pipe: what is to be said then waits for a later
    // line (or is not said) rather than the frame for the pipe. False when not said.
    static bool say(const std::string& line) {
        pollfd error{STDERR_FILENO, POLLOUT, 0};
        if (poll(&error, 1, 0) != 1 || (error.revents & POLLOUT) == 0) return false;
        std::cerr << "embertrail: " << line << std::endl;
        std::cerr.clear();
        return true;
    }

    bool gone = false;
    bool failing = false;
    std::size_t dropped = 0;
    std::size_t lost = 0;
    bool reportedOnce = false;
    Clock::time_point lastReport{};
};

StandardOutputState& state() {
    static StandardOutputState standardOutput;
    return standardOutput;
}
}  // namespace

bool ofStandardOutputReady() { return state().ready(); }

void ofStandardOutputWritten() { state().written(); }
