#include "ofStandardOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace {
// How a stream is written without waiting.
enum class Route {
    // A pipe: the kernel is asked not to wait, for this write alone (RWF_NOWAIT), on the
    // descriptor shared with whoever started the program, which stays as it is.
    noWait,
    // A FIFO made with mkfifo (which refuses RWF_NOWAIT) or a terminal, written through an open
    // file description of our own, opened non-blocking. Unlike a poll before a blocking write,
    // a write here never waits: it takes what fits now, byte by byte in a pipe's last page or a
    // terminal's buffer, and returns.
    ownNonBlocking,
    // A socket (a log collector's): each send is asked not to wait.
    socket,
    // A FIFO or a terminal that could not be opened afresh (no /proc): polled, then written,
    // which a terminal that stalls mid-line can still make wait.
    polled,
    // A regular file or a device, which never waits for a reader.
    plain,
};

struct Stream;

// One open file, whichever streams write to it: with `>file 2>&1`, or both streams on one
// terminal, the two streams write one sink, so that a line cut on one is ended before the
// other's next line.
struct Sink {
    // Which file it is.
    dev_t device = 0;
    ino_t inode = 0;
    Route route = Route::plain;
    // What is written: our own description, or the stream's descriptor itself.
    int fd = -1;
    bool ownDescription = false;
    // fstat named the file: the other stream may share it.
    bool known = false;
    // The last line written here was cut short: the next one starts on a line of its own.
    bool torn = false;
    // That line lacked only its newline, so the next line's leading newline makes it whole;
    // whose it was, and whether it counts, should no newline ever follow.
    Stream* lacksNewline = nullptr;
};

struct Stream {
    explicit Stream(int fd) : fd(fd) {}

    const int fd;
    Sink* sink = nullptr;
    // The kernel refused RWF_NOWAIT on this stream once.
    bool noWaitRefused = false;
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

bool sameFile(const Sink& sink, const struct stat& status) {
    return sink.known && sink.device == status.st_dev && sink.inode == status.st_ino;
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

// One attempt at writing the pieces, however the sink is written; -1 and errno when nothing was.
ssize_t writeOnce(const Sink& sink, iovec* pieces, int count) {
    ssize_t written;
    do {
        if (sink.route == Route::noWait) {
            written = pwritev2(sink.fd, pieces, count, -1, RWF_NOWAIT);
        } else if (sink.route == Route::socket) {
            msghdr message{};
            message.msg_iov = pieces;
            message.msg_iovlen = std::size_t(count);
            written = sendmsg(sink.fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (sink.route == Route::polled && !writableNow(sink.fd)) {
            written = -1;
            errno = EAGAIN;
        } else {
            written = writev(sink.fd, pieces, count);
        }
    } while (written < 0 && errno == EINTR);
    return written;
}

// Where each of count lines ends in a text, past its newline: ends[i] - base.
struct LineEnds {
    const std::size_t* ends;
    std::size_t count;
    std::size_t base;
    std::size_t end(std::size_t line) const { return ends[line] - base; }
};

// What one write settled: how many of its lines, first to last, and whether all of those
// were written whole.
struct Settled {
    std::size_t lines;
    bool whole;
};

// The standard streams and their counts, behind one lock: whichever thread writes, a line goes
// out whole and in its turn.
class LineWriter {
public:
    bool write(ofStandardStream which, std::string_view text, bool counted) {
        const std::lock_guard<std::mutex> held(mutex);
        if (gathering && which == ofStandardStream::output && counted) {
            gather(text);
            return true;
        }
        // Whatever comes next, on either stream, follows the lines gathered before it.
        writeGathered();
        const std::size_t end = text.size() + 1;
        return writeLines(which == ofStandardStream::output ? output : error, text, &end, 1,
                          counted);
    }

    void setGathering(bool on) {
        const std::lock_guard<std::mutex> held(mutex);
        gathering = on;
        if (!on) writeGathered();
    }

    ofUnwrittenLines unwritten(ofStandardStream which) const {
        const Stream& stream = which == ofStandardStream::output ? output : error;
        return {stream.dropped.load(std::memory_order_relaxed),
                stream.lost.load(std::memory_order_relaxed),
                stream.failures.load(std::memory_order_relaxed),
                stream.failure.load(std::memory_order_relaxed),
                stream.goneWith.load(std::memory_order_relaxed)};
    }

    void finishLines() {
        const std::lock_guard<std::mutex> held(mutex);
        gathering = false;
        writeGathered();
        // A line that lacks only its newline is whole once one follows; if none can be written
        // now, it never will be.
        for (Sink* sink : {&sinks[0], &sinks[1]}) {
            if (sink->lacksNewline == nullptr) continue;
            static char newline[] = "\n";
            iovec piece{newline, 1};
            if (writeOnce(*sink, &piece, 1) == 1) {
                sink->torn = false;
            } else {
                ++sink->lacksNewline->lost;
            }
            sink->lacksNewline = nullptr;
        }
    }

private:
    void gather(std::string_view text) {
        gathered.append(text);
        gathered.push_back('\n');
        gatheredEnds.push_back(gathered.size());
        if (gathered.size() >= mostGatheredBytes) writeGathered();
    }

    void writeGathered() {
        if (gatheredEnds.empty()) return;
        writeLines(output, std::string_view(gathered.data(), gathered.size() - 1),
                   gatheredEnds.data(), gatheredEnds.size(), true);
        gathered.clear();
        gatheredEnds.clear();
    }

    // Writes count lines, text being each followed by its newline but for the last, whose
    // newline is written after it; ends[i] is where line i ends, past its newline. They go in
    // writes of whole lines of at most a pipe's atomic write each, which a pipe takes whole or
    // not at all: a reader who falls behind never sees a line cut. Where a write is refused
    // for want of room, its lines go one by one, so that every line that fits is written, and
    // after a short write the rest is tried again: each line is counted as if written alone.
    // True when every line was written whole.
    bool writeLines(Stream& stream, std::string_view text, const std::size_t* ends,
                    std::size_t count, bool counted) {
        bool whole = true;
        std::size_t first = 0;
        std::size_t oneByOneUntil = 0;
        while (first < count) {
            const std::size_t begin = first == 0 ? 0 : ends[first - 1];
            std::size_t last = first + 1;
            if (first >= oneByOneUntil) {
                while (last < count && ends[last] - begin <= PIPE_BUF) ++last;
            }
            const LineEnds lines{ends + first, last - first, begin};
            const Settled settled =
                put(stream, text.substr(begin, ends[last - 1] - begin - 1), lines, counted);
            if (settled.lines == 0 && last - first > 1) {
                oneByOneUntil = last;
                continue;
            }
            whole = whole && settled.whole;
            first += std::max<std::size_t>(settled.lines, 1);
        }
        return whole;
    }

    // Looks at what both descriptors are now, each stream's sink afresh.
    void lookAgain() {
        for (Sink& sink : sinks) {
            if (sink.ownDescription) close(sink.fd);
            // No newline will follow on the file that line was written to.
            if (sink.lacksNewline != nullptr) ++sink.lacksNewline->lost;
            sink = Sink{};
        }
        attach(output, sinks[0]);
        struct stat status {};
        if (fstat(error.fd, &status) == 0 && sameFile(sinks[0], status)) {
            error.sink = &sinks[0];
        } else {
            attach(error, sinks[1]);
        }
    }

    static void attach(Stream& stream, Sink& sink) {
        stream.sink = &sink;
        sink.fd = stream.fd;
        sink.route = Route::plain;
        struct stat status {};
        if (fstat(stream.fd, &status) != 0) return;
        sink.device = status.st_dev;
        sink.inode = status.st_ino;
        sink.known = true;
        if (S_ISSOCK(status.st_mode)) {
            sink.route = Route::socket;
        } else if (S_ISFIFO(status.st_mode) && !stream.noWaitRefused) {
            sink.route = Route::noWait;
        } else if (S_ISFIFO(status.st_mode) || isatty(stream.fd)) {
            const std::string path = "/proc/self/fd/" + std::to_string(stream.fd);
            const int own = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (own >= 0) {
                sink.fd = own;
                sink.ownDescription = true;
                sink.route = Route::ownNonBlocking;
            } else {
                sink.route = Route::polled;
            }
        }
    }

    // The stream's descriptor no longer names its sink's file: something moved it onto another
    // (a test capturing standard output, say), or closed it.
    static bool moved(const Stream& stream) {
        struct stat status {};
        return fstat(stream.fd, &status) != 0 || !sameFile(*stream.sink, status);
    }

    // One write of lines (as writeLines has them), counting (when counted) what it could not
    // write. Settles every line when it wrote them all, failed or found the reader gone; after
    // a short write, the lines it wrote and the one it stopped in, counted as lost (or as
    // lacking only its newline); none when the stream could take nothing at once, which is
    // counted as a drop only for a write of one line.
    Settled put(Stream& stream, std::string_view text, const LineEnds& lines, bool counted) {
        if (stream.gone) return {lines.count, false};
        // A description of our own keeps naming the file it was opened on: looked at before
        // every line. The stream's own descriptor follows wherever it is moved, and is looked
        // at again only when a write fails, in case the route chosen no longer fits.
        if (stream.sink == nullptr || (stream.sink->ownDescription && moved(stream))) lookAgain();
        static char newline[] = "\n";
        iovec pieces[3];
        int count = 0;
        ssize_t written = -1;
        std::size_t size = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Sink& sink = *stream.sink;
            count = 0;
            if (sink.torn) pieces[count++] = {newline, 1};
            pieces[count++] = {const_cast<char*>(text.data()), text.size()};
            pieces[count++] = {newline, 1};
            size = text.size() + std::size_t(count - 1);
            written = writeOnce(sink, pieces, count);
            if (written >= 0 || sink.ownDescription) break;
            if (errno == EOPNOTSUPP && sink.route == Route::noWait) {
                // A FIFO made with mkfifo: written through a description of our own instead.
                stream.noWaitRefused = true;
            } else if (!moved(stream)) {
                break;
            }
            lookAgain();
        }
        Sink& sink = *stream.sink;
        // Whatever was written began with the newline that ends a torn line.
        if (written > 0 && sink.torn) {
            sink.torn = false;
            sink.lacksNewline = nullptr;
        }
        if (written >= 0 && std::size_t(written) == size) {
            stream.failing = false;
            return {lines.count, true};
        }
        if (written > 0) {
            // Where the write stopped, in the lines' own bytes, and the line it stopped in.
            const std::size_t stopped = std::size_t(written) - std::size_t(count - 2);
            std::size_t cut = 0;
            while (lines.end(cut) <= stopped) ++cut;
            // Stopped where a line begins: the rest is for the next write. The first line of
            // a write that got only the newline ending a torn one counts as cut, as it did
            // when each line went alone.
            if (cut > 0 && stopped == lines.end(cut - 1)) return {cut, false};
            if (stopped + 1 == lines.end(cut)) {
                // All but the newline: whole once the next line starts.
                sink.torn = true;
                if (counted) sink.lacksNewline = &stream;
                return {cut + 1, false};
            }
            // Cut short: the rest of the line is dropped, and the next line ends the fragment
            // first unless what was written ended a line already.
            sink.torn = lastByteWritten(pieces, count, std::size_t(written)) != '\n';
            if (counted) ++stream.lost;
            return {cut + 1, false};
        }
        const int failure = errno;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            if (lines.count > 1) return {0, false};
            if (counted) ++stream.dropped;
        } else if (failure == EPIPE || failure == EBADF) {
            stream.gone = true;
            stream.goneWith = failure;
        } else {
            if (counted) stream.lost += lines.count;
            if (!stream.failing) {
                stream.failing = true;
                stream.failure = failure;
                ++stream.failures;
            }
        }
        return {lines.count, false};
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

    // Gathered lines are written at this size at the latest, however long an update runs.
    static constexpr std::size_t mostGatheredBytes = std::size_t(64) << 10;

    std::mutex mutex;
    // Output lines gathered while an update runs, each with its newline, and where each ends.
    bool gathering = false;
    std::string gathered;
    std::vector<std::size_t> gatheredEnds;
    Sink sinks[2];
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

void ofGatherOutputLines(bool gathering) { writer().setGathering(gathering); }

bool ofWriteReportLine(std::string_view text) {
    return writer().write(ofStandardStream::error, text, false);
}

ofUnwrittenLines ofGetUnwrittenLines(ofStandardStream stream) { return writer().unwritten(stream); }

void ofFinishLines() { writer().finishLines(); }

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
