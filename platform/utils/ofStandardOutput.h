#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The program's lines, on standard output (an echo line per message taken) and standard error
// (drop counts, diagnostics), from the main thread and the receive thread. The program is often
// started with its output going to a pipe nobody reads, a log collector or a full file system:
// no line may stop a frame, reception or exit.
//
// - A line that cannot be written at once is dropped and counted, never waited for, and a write
//   takes whatever fits now, a pipe's last page included. Pipes are written with RWF_NOWAIT;
//   FIFOs made with mkfifo, which refuse it, and terminals through an open file description of
//   the writer's own, opened non-blocking from /proc/self/fd; sockets are sent to without
//   waiting. Either way the description shared with whoever started the program (a shell's
//   terminal) is left as it is. A regular file or a device is written plainly: the kernel
//   has no write to a file that cannot wait on a stalled network file system. Where /proc is
//   missing, a FIFO or a terminal is polled before each line.
// - Lines are whole: each is written with one system call, under one lock, so that two threads'
//   lines never splice; an update's echo lines are written a few together (ofGatherOutputLines). After a short write (a file system that filled mid-line, a terminal
//   with room for part of a line) the rest of the line is dropped and counted, and the next
//   line written to that file, from either stream, starts on a line of its own: both streams
//   on one file (`>file 2>&1`, one terminal) share that state. A line that lacked only its
//   newline is whole once the next line's starts it, and is not counted.
// - Lines go out again as soon as writes succeed; once a reader has gone (a closed pipe), no
//   more lines go to that stream.
// - The writer only counts what it could not write; the reporter (ofReporter.h) reads the
//   counts and says them, with the failures, in its own lines.
//
// SIGPIPE must be ignored for a closed pipe to come back as a failed write: the runner does so
// at start.

//! Where a line goes.
enum class ofStandardStream { output, error };

//! Writes text and a newline as one whole line, or drops and counts it (above). Any thread.
void ofWriteLine(ofStandardStream stream, std::string_view text);
//! While on, lines for standard output wait and go out together when it is turned off (or at
//! ofFinishLines, or 64 KiB on), in writes of whole lines of at most a pipe's atomic write
//! (PIPE_BUF): a frame's echo lines, thousands under a flood, in a few system calls instead of
//! one each. What is written and counted is as if each line were written alone. Any other
//! line, on either stream, first writes those waiting, so that the order of lines holds across
//! both streams. Main thread.
void ofGatherOutputLines(bool gathering);
//! Writes one of the reporter's lines on standard error, or drops it uncounted: the reporter
//! keeps what it could not say. True when written whole. Any thread.
bool ofWriteReportLine(std::string_view text);

//! What a stream could not write, counted since the start.
struct ofUnwrittenLines {
    //! Lines not written because the stream could not take them at once.
    std::size_t dropped = 0;
    //! Lines whose write failed or was cut short.
    std::size_t lost = 0;
    //! How many times writes began to fail, and the latest failure's errno.
    std::size_t failures = 0;
    int failure = 0;
    //! EPIPE or EBADF once the reader has gone and nothing more is written; 0 before.
    int gone = 0;
};
//! The stream's counts. Any thread.
ofUnwrittenLines ofGetUnwrittenLines(ofStandardStream stream);
//! Writes the lines gathered, and gathers no more; then ends a line left short of only its
//! newline, or counts it as lost when the newline cannot be written either: at exit, before
//! the counts are said. Any thread.
void ofFinishLines();
//! Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that nothing opened
//! later (the X connection, say) takes its place and receives the program's lines; and unties
//! the error stream from the output stream, so that nothing written on the one waits for the
//! other. First thing in main.
void ofSanitizeStandardDescriptors();

namespace ofEchoFormat {
//! The longest line formatted without allocating. Numbers always fit; a line with a longer
//! string moves to the heap, whole.
constexpr std::size_t stackBytes = 128;

class Line {
public:
    void put(std::int32_t value) {
        char digits[16];
        append({digits,
                std::size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)});
    }
    void put(float value) {
        char digits[32];
        const char* end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr;
        append({digits, std::size_t(end - digits)});
    }
    void put(std::string_view text) { append(text); }
    void put(const char* text) { append(text); }
    void space() { append(" "); }
    std::string_view text() const {
        return onHeap.empty() ? std::string_view(onStack, used) : std::string_view(onHeap);
    }

private:
    void append(std::string_view piece) {
        if (onHeap.empty() && used + piece.size() <= stackBytes) {
            std::memcpy(onStack + used, piece.data(), piece.size());
            used += piece.size();
            return;
        }
        if (onHeap.empty()) onHeap.assign(onStack, used);
        onHeap.append(piece);
    }

    char onStack[stackBytes];
    std::size_t used = 0;
    std::string onHeap;
};
}  // namespace ofEchoFormat

//! Writes the values as one line on standard output, separated by single spaces, as the
//! stream's default formatting writes them (integers in decimal, floats in general notation
//! with six significant digits, strings as they are, however long); during an update, with the
//! update's other lines when it ends (ofGatherOutputLines). Main thread.
template <typename First, typename... Rest>
void ofEchoLine(const First& first, const Rest&... rest) {
    // Formatted in one buffer and written at once rather than value by value through the
    // stream: under a flood every message taken is echoed, and the stream's own formatting
    // made the drain slower than the messages arrive, so that frames fell from 26 a second
    // to 5.
    ofEchoFormat::Line line;
    line.put(first);
    ((line.space(), line.put(rest)), ...);
    ofWriteLine(ofStandardStream::output, line.text());
}
