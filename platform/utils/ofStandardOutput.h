#pragma once

#include <charconv>
#include <cstdint>
#include <iostream>

// Standard output that never holds up a frame. The program is often started with its output
// going to a pipe, a log collector or a file, and the main thread writes one line per message
// it takes: a reader that stalls, a reader that goes away or a full file system must not stop
// the frames or end the program.
//
// - A line that cannot be written at once (a pipe nobody empties) is dropped and counted,
//   never waited for. The descriptor is left blocking, since it is shared with whoever started
//   the program (a terminal, say): it is polled with a zero timeout before each line instead.
// - A failed write (a full file system) is said once on the error stream, the stream's error
//   state is cleared, and lines go out again as soon as writes succeed.
// - Once the reader has gone (a closed pipe), it is said once and no more lines are written.
// - At most once a second, and at exit, the error stream says how many lines were dropped or
//   lost since it last said so.
//
// SIGPIPE must be ignored for a closed pipe to come back as a failed write: the runner does so
// at start.

//! True when a line can be written to standard output now; counts the line as dropped when
//! not. Main thread.
bool ofStandardOutputReady();
//! Looks at how the line just written went, and says so on the error stream when it failed.
//! Main thread.
void ofStandardOutputWritten();

namespace ofEchoFormat {
inline char* put(char* at, char* end, std::int32_t value) {
    return std::to_chars(at, end, value).ptr;
}
inline char* put(char* at, char* end, float value) {
    return std::to_chars(at, end, value, std::chars_format::general, 6).ptr;
}
inline char* put(char* at, char* end, const char* text) {
    while (*text != '\0' && at != end) *at++ = *text++;
    return at;
}
}  // namespace ofEchoFormat

//! Writes the values as one line on standard output, separated by single spaces, as the
//! stream's default formatting writes them (integers in decimal, floats in general notation
//! with six significant digits), and flushes it; unless the line cannot be written at once,
//! which drops it (above). Main thread.
template <typename First, typename... Rest>
void ofEchoLine(const First& first, const Rest&... rest) {
    if (!ofStandardOutputReady()) return;
    // Formatted in one buffer and written at once rather than value by value through the
    // stream: under a flood every message taken is echoed, and the stream's own formatting
    // made the drain slower than the messages arrive, so that frames fell from 26 a second
    // to 5.
    char line[128];
    char* const end = line + sizeof line - 1;
    char* at = ofEchoFormat::put(line, end, first);
    ((*at++ = ' ', at = ofEchoFormat::put(at, end, rest)), ...);
    *at++ = '\n';
    std::cout.write(line, at - line).flush();
    ofStandardOutputWritten();
}
