#include "ofStandardOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <mutex>
#include <string>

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
    explicit Stream(int fd) : fd(fd) {}

    const int fd;
    Route route = Route::unknown;
    // The kernel refused RWF_NOWAIT on this stream once: polled from then on.
    bool noWaitRefused = false;
    // The last line was cut short: the next one starts on a line of its own.
    bool torn = false;
    // Writes fail, and that has been counted.
    bool failing = false;
    // The reader has gone: nothing more is written.
    bool gone = false;
    // What the reporter reads without the lock (ofGetUnwrittenLines): lines that could not be
    // written at once, lines whose write failed or was cut short, how many times writes began
    // to fail and the latest reason, and EPIPE or EBADF once the reader has gone.
    std::atomic<std::size_t> dropped{0};
    std::atomic<std::size_t> lost{0};
    std::atomic<std::size_t> failures{0};
    std::atomic<int> failure{0};
    std::atomic<int> goneWith{0};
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
    bool write(ofStandardStream which, std::string_view text, bool counted) {
        const std::lock_guard<std::mutex> held(mutex);
        return put(which == ofStandardStream::output ? output : error, text, counted);
    }

    ofUnwrittenLines unwritten(ofStandardStream which) const {
        const Stream& stream = which == ofStandardStream::output ? output : error;
        return {stream.dropped.load(std::memory_order_relaxed),
                stream.lost.load(std::memory_order_relaxed),
                stream.failures.load(std::memory_order_relaxed),
                stream.failure.load(std::memory_order_relaxed),
                stream.goneWith.load(std::memory_order_relaxed)};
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
            if (counted) ++stream.lost;
            return false;
        }
        const int failure = errno;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            if (counted) ++stream.dropped;
        } else if (failure == EPIPE || failure == EBADF) {
            stream.gone = true;
            stream.goneWith = failure;
        } else {
            if (counted) ++stream.lost;
            if (!stream.failing) {
                stream.failing = true;
                stream.failure = failure;
                ++stream.failures;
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

    std::mutex mutex;
    Stream output{STDOUT_FILENO};
    Stream error{STDERR_FILENO};
};

LineWriter& writer() {
    // Never destroyed: the reporter's last lines are written at exit, after static destructors
    // may have run.
    static LineWriter* const lines = new LineWriter;
    return *lines;
}
}  // namespace

void ofWriteLine(ofStandardStream stream, std::string_view text) {
    writer().write(stream, text, true);
}

bool ofWriteReportLine(std::string_view text) {
    return writer().write(ofStandardStream::error, text, false);
}

ofUnwrittenLines ofGetUnwrittenLines(ofStandardStream stream) { return writer().unwritten(stream); }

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
