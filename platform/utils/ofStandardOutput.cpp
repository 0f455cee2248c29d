#include "ofStandardOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "ofOncePerSecond.h"

namespace {
// How a stream is written without waiting.
enum class Route {
    // Not looked at yet, or to be looked at again.
    unknown,
    // A pipe, a FIFO or a socket: the kernel is asked not to wait, for this write alone.
    noWait,
    // A terminal, or a pipe on a kernel that cannot be asked so: polled, then written.
    polled,
    // A regular file or a device, which never waits for a reader.
    plain,
};

struct Stream {
    Stream(int fd, const char* name, const char* lines) : fd(fd), name(name), lines(lines) {}

    const int fd;
    // "standard output", as said on standard error, and what its lines are.
    const char* const name;
    const char* const lines;
    Route route = Route::unknown;
    // The kernel refused RWF_NOWAIT on this stream once: polled from then on.
    bool noWaitRefused = false;
    // The last line was cut short: the next one starts on a line of its own.
    bool torn = false;
    // Writes fail, and that has been said.
    bool failing = false;
    // The reader has gone: nothing more is written.
    bool gone = false;
    // Lines that could not be written at once, and lines whose write failed or was cut short.
    ofOncePerSecond dropped;
    ofOncePerSecond lost;
};

Route routeOf(const Stream& stream) {
    struct stat status {};
    if (fstat(stream.fd, &status) != 0) return Route::plain;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return stream.noWaitRefused ? Route::polled : Route::noWait;
    }
    if (isatty(stream.fd)) return Route::polled;
    return Route::plain;
}

bool writableNow(int fd) {
    pollfd wanted{fd, POLLOUT, 0};
    int polled;
    do {
        polled = poll(&wanted, 1, 0);
    } while (polled < 0 && errno == EINTR);
    // An error or a hang-up is left for the write to report.
    return polled == 1 && (wanted.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

// The standard streams and their counts, behind one lock: whichever thread writes, a line goes
// out whole and in its turn.
class LineWriter {
public:
    void write(ofStandardStream which, std::string_view text) {
        const std::lock_guard<std::mutex> held(mutex);
        put(which == ofStandardStream::output ? output : error, text, true);
        if (output.dropped.pending() || output.lost.pending() || error.dropped.pending() ||
            error.lost.pending()) {
            reportCounts(false);
        }
    }

    void reportAtExit() {
        const std::lock_guard<std::mutex> held(mutex);
        reportCounts(true);
    }

private:
    // Writes the line, or counts it (when counted) as dropped or lost. True when written whole.
    bool put(Stream& stream, std::string_view text, bool counted) {
        if (stream.gone) return false;
        static const char newline[] = "\n";
        iovec pieces[3];
        int count = 0;
        if (stream.torn) pieces[count++] = {const_cast<char*>(newline), 1};
        pieces[count++] = {const_cast<char*>(text.data()), text.size()};
        pieces[count++] = {const_cast<char*>(newline), 1};
        const std::size_t size = text.size() + std::size_t(count - 1);
        ssize_t written;
        for (;;) {
            if (stream.route == Route::unknown) stream.route = routeOf(stream);
            if (stream.route == Route::noWait) {
                written = pwritev2(stream.fd, pieces, count, -1, RWF_NOWAIT);
            } else if (stream.route == Route::polled && !writableNow(stream.fd)) {
                written = -1;
                errno = EAGAIN;
            } else {
                written = writev(stream.fd, pieces, count);
            }
            if (written >= 0 || errno == EINTR) {
                if (written >= 0) break;
                continue;
            }
            // Refused by an older kernel, or the descriptor is no longer what it was (a test
            // that moved it onto a file, which some file systems would refuse or make wait
            // for): looked at again.
            if (errno == EOPNOTSUPP && stream.route == Route::noWait) {
                stream.noWaitRefused = routeOf(stream) == Route::noWait;
                stream.route = Route::unknown;
                continue;
            }
            if (errno == EAGAIN && stream.route == Route::noWait &&
                routeOf(stream) != Route::noWait) {
                stream.route = Route::unknown;
                continue;
            }
            break;
        }
        if (written >= 0 && std::size_t(written) == size) {
            stream.torn = false;
            stream.failing = false;
            return true;
        }
        if (written > 0) {
            // Cut short: the rest is dropped, and the next line ends the fragment first unless
            // what was written ended a line already.
            stream.torn = lastByteWritten(pieces, count, std::size_t(written)) != '\n';
            if (counted) stream.lost.add();
            return false;
        }
        const int failure = errno;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            if (counted) stream.dropped.add();
        } else if (failure == EPIPE || failure == EBADF) {
            stream.gone = true;
            if (&stream == &output) {
                say(failure == EPIPE ? "standard output is gone (its reader has closed it); "
                                       "no more echo lines are written"
                                     : "standard output is closed; no more echo lines are written");
            }
        } else {
            if (counted) stream.lost.add();
            if (!stream.failing && &stream == &output) {
                stream.failing = true;
                say(std::string("writing standard output failed: ") + std::strerror(failure) +
                    "; echo lines are lost until writes succeed again");
            }
        }
        return false;
    }

    static char lastByteWritten(const iovec* pieces, int count, std::size_t written) {
        for (int i = 0; i < count; ++i) {
            if (written <= pieces[i].iov_len) {
                return static_cast<const char*>(pieces[i].iov_base)[written - 1];
            }
            written -= pieces[i].iov_len;
        }
        return '\n';
    }

    // Said on standard error, uncounted: what cannot be said now waits for a later line.
    bool say(const std::string& text) { return put(error, "embertrail: " + text, false); }

    // Each stream's counts since they were last said, at most once a second and at exit. A
    // count whose line cannot be written now is kept for the next one.
    void reportCounts(bool atExit) {
        const ofClock::time_point now = ofClock::now();
        for (Stream* stream : {&output, &error}) {
            const std::size_t dropped = stream->dropped.due(now, atExit);
            const std::size_t lost = stream->lost.due(now, atExit);
            if (dropped == 0 && lost == 0) continue;
            std::string line;
            if (dropped > 0) {
                line += std::string(stream->name) + " is not being read: dropped " +
                        std::to_string(dropped) + " " + linesOf(*stream, dropped);
            }
            if (lost > 0) {
                if (!line.empty()) line += "; ";
                line += std::string("writing ") + stream->name + " failed: lost " +
                        std::to_string(lost) + " " + linesOf(*stream, lost);
            }
            if (!say(line)) continue;
            if (dropped > 0) stream->dropped.said(now);
            if (lost > 0) stream->lost.said(now);
        }
    }

    static std::string linesOf(const Stream& stream, std::size_t count) {
        std::string lines = stream.lines;
        if (count == 1) lines.pop_back();
        return lines;
    }

    std::mutex mutex;
    Stream output{STDOUT_FILENO, "standard output", "echo lines"};
    Stream error{STDERR_FILENO, "standard error", "lines"};
};

LineWriter& writer() {
    // Never destroyed: the receiver's last lines and the counts at exit are written after
    // static destructors may have run.
    static LineWriter* const lines = new LineWriter;
    return *lines;
}
}  // namespace

void ofWriteLine(ofStandardStream stream, std::string_view text) { writer().write(stream, text); }

void ofReportUnwrittenLines() { writer().reportAtExit(); }

void ofSanitizeStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one, since those below it are open by now.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    std::cerr.tie(nullptr);
}
