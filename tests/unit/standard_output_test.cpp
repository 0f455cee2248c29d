// The line writer in a child process of its own, whose standard output and error the test sets
// up: a file that stops growing mid-line, both streams on one file, a pipe of one page, a
// descriptor moved under the writer, two threads writing at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ofReporter.h"
#include "ofStandardOutput.h"
#include "shell_run.h"
#include "text_counts.h"

namespace {

std::string temporaryPath(const std::string& what) {
    return testing::TempDir() + "embertrail-" + what + "-" + std::to_string(getpid());
}

using textcounts::countsAfter;

// Runs body in a forked child and waits for it; the child ends with status 0 unless body
// calls _Exit otherwise.
void inChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        body();
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// The file may not grow past bytes: a write that crosses the bound is cut there, and the
// ones after it fail with EFBIG, as on a file system that has filled.
void boundFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &size);
}

void unboundFileSize() {
    rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = size.rlim_max;
    setrlimit(RLIMIT_FSIZE, &size);
}

int openFile(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

// Both streams on one file (`>file 2>&1`), or each on a file of its own. 11 bytes an echo
// line: with the file bounded at 40 bytes, the fourth line is cut after 7 ("3 0.5 0"), and
// then a line on the other stream comes.
TEST(StandardOutput, ALineCutOnOneStreamIsEndedBeforeTheOtherStreamsNextLineOnTheSameFile) {
    const std::string path = temporaryPath("shared");
    inChild([&] {
        const int file = openFile(path);
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        boundFileSize(40);
        for (int i = 0; i < 4; ++i) ofEchoLine(i, 0.5f, 0.25f);
        unboundFileSize();
        ofWriteLine(ofStandardStream::error, "a diagnostic");
        ofEchoLine(4, 0.5f, 0.25f);
    });
    const std::string written = shellrun::slurp(path);
    std::remove(path.c_str());
    // The cut line ended before the diagnostic, and the next echo line whole after it.
    EXPECT_EQ(written.rfind("0 0.5 0.25\n1 0.5 0.25\n2 0.5 0.25\n3 0.5 0\na diagnostic\n", 0), 0u)
        << written;
    EXPECT_NE(written.find("\n4 0.5 0.25\n"), std::string::npos) << written;
}

// A line cut just before its newline is whole as soon as the next line's newline ends it: it
// is neither counted as lost nor written twice. One that never gets its newline is lost.
TEST(StandardOutput, ALineThatLostOnlyItsNewlineIsCountedOnlyIfItStaysUnended) {
    const struct {
        const char* what;
        bool roomAgain;
        const char* written;
        int lost;
    } cases[] = {
        {"room again before the next line", true, "0 0.5 0.25\n1 0.5 0.25\n2 0.5 0.25\n", 0},
        // The third line, and the second, which no newline ended.
        {"no room again", false, "0 0.5 0.25\n1 0.5 0.25", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temporaryPath("newline");
        // A pipe, which the bound on file sizes leaves alone.
        int errors[2];
        ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
        inChild([&] {
            dup2(openFile(path), STDOUT_FILENO);
            dup2(errors[1], STDERR_FILENO);
            // Room for the first line and the second but its newline.
            boundFileSize(21);
            ofEchoLine(0, 0.5f, 0.25f);
            ofEchoLine(1, 0.5f, 0.25f);
            if (c.roomAgain) unboundFileSize();
            ofEchoLine(2, 0.5f, 0.25f);
            ofReportWhatIsLeft();
        });
        close(errors[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, got);
        close(errors[0]);
        const std::string written = shellrun::slurp(path);
        std::remove(path.c_str());
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(countsAfter(said, "writing standard output failed, lost "), c.lost) << said;
    }
}

// A pipe of one page, read only once the writer has done: every line that fits in its page is
// written, though the pipe has no free page left after the first line.
TEST(StandardOutput, APipeOfOnePageTakesEveryLineThatFitsInIt) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
    const std::string errors = temporaryPath("page.err");
    // 20 bytes a line ("100000 0.125 0.0625"): 204 fill 4080 bytes of the page, the 205th
    // would cross it.
    const int lines = 300;
    inChild([&] {
        dup2(ends[1], STDOUT_FILENO);
        dup2(openFile(errors), STDERR_FILENO);
        for (int i = 0; i < lines; ++i) ofEchoLine(100000 + i, 0.125f, 0.0625f);
        const ofUnwrittenLines unwritten = ofGetUnwrittenLines(ofStandardStream::output);
        if (unwritten.dropped != std::size_t(lines - 204) || unwritten.lost != 0) std::_Exit(3);
    });
    close(ends[1]);
    std::string read;
    char buffer[8192];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, got);
    close(ends[0]);
    std::remove(errors.c_str());
    std::string expected;
    for (int i = 0; i < 204; ++i) expected += std::to_string(100000 + i) + " 0.125 0.0625\n";
    EXPECT_EQ(read, expected);
}

// Lines gathered over an update go out a few together, and are written and counted as if each
// had been written alone: a file that fills mid-line cuts the one line it stops in, a pipe
// takes whole lines only, and a line on the other stream of the same file comes after those
// gathered before it. 11 bytes an echo line ("0 0.5 0.25\n").
TEST(StandardOutput, GatheredLinesKeepTheirOrderAndAreCountedAsIfWrittenOneByOne) {
    enum class Sink { fileBoundAt40, pipeOfOnePage, bothStreamsOnOneFile };
    const struct {
        const char* what;
        Sink sink;
        int lines;
        std::size_t dropped;
        std::size_t lost;
        const char* starts;
    } cases[] = {
        // The fourth line cut after 7 bytes; the fifth tried again, and refused.
        {"a file that fills mid-line", Sink::fileBoundAt40, 5, 0, 2,
         "0 0.5 0.25\n1 0.5 0.25\n2 0.5 0.25\n3 0.5 0"},
        // 372 lines of 11 bytes fill one page but 4 bytes: the first write, of 372 lines (4092
        // bytes), fits, and the rest find no room, together or one by one.
        {"a pipe of one page", Sink::pipeOfOnePage, 600, 600 - 372, 0, "0 0.5 0.25\n"},
        {"both streams on one file", Sink::bothStreamsOnOneFile, 2, 0, 0,
         "0 0.5 0.25\n1 0.5 0.25\na diagnostic\n2 0.5 0.25\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temporaryPath("gathered");
        const std::string counts = temporaryPath("gathered.counts");
        int ends[2] = {-1, -1};
        if (c.sink == Sink::pipeOfOnePage) {
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
        }
        inChild([&] {
            dup2(c.sink == Sink::pipeOfOnePage ? ends[1] : openFile(path), STDOUT_FILENO);
            if (c.sink == Sink::bothStreamsOnOneFile) {
                dup2(STDOUT_FILENO, STDERR_FILENO);
            } else {
                dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
            }
            if (c.sink == Sink::fileBoundAt40) boundFileSize(40);
            ofGatherOutputLines(true);
            for (int i = 0; i < c.lines; ++i) ofEchoLine(i % 10, 0.5f, 0.25f);
            if (c.sink == Sink::bothStreamsOnOneFile) {
                ofWriteLine(ofStandardStream::error, "a diagnostic");
                ofEchoLine(2, 0.5f, 0.25f);
            }
            ofGatherOutputLines(false);
            unboundFileSize();
            const ofUnwrittenLines unwritten = ofGetUnwrittenLines(ofStandardStream::output);
            std::FILE* out = std::fopen(counts.c_str(), "w");
            std::fprintf(out, "%zu %zu\n", unwritten.dropped, unwritten.lost);
            std::fclose(out);
        });
        std::string written;
        if (c.sink == Sink::pipeOfOnePage) {
            close(ends[1]);
            char buffer[8192];
            for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
                written.append(buffer, std::size_t(got));
            close(ends[0]);
            EXPECT_EQ(written.size(), 372u * 11);
        } else {
            written = shellrun::slurp(path);
        }
        std::size_t dropped = 0;
        std::size_t lost = 0;
        std::istringstream(shellrun::slurp(counts)) >> dropped >> lost;
        std::remove(path.c_str());
        std::remove(counts.c_str());
        EXPECT_EQ(written.rfind(c.starts, 0), 0u) << written;
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(lost, c.lost);
    }
}

// A descriptor moved onto a file between two lines, off a full pipe, a full FIFO or a socket:
// the second line goes to the file, not to the pipe the writer last wrote, nor through the
// socket's way of writing.
TEST(StandardOutput, AStreamMovedOntoAFileIsWrittenThere) {
    enum class Kind { pipe, fifo, socket };
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {
        {"off a full pipe", Kind::pipe},
        {"off a full FIFO made with mkfifo", Kind::fifo},
        {"off a socket", Kind::socket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = temporaryPath("moved.fifo");
        int ends[2];
        if (c.kind == Kind::fifo) {
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            ends[0] = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ends[1] = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        } else if (c.kind == Kind::pipe) {
            ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        } else {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        }
        const std::string path = temporaryPath("moved");
        inChild([&] {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            if (c.kind != Kind::socket) {
                while (write(ends[1], "x", 1) == 1) {
                }
            }
            dup2(ends[1], STDOUT_FILENO);
            ofEchoLine(1, 0.5f, 0.25f);
            dup2(openFile(path), STDOUT_FILENO);
            ofEchoLine(2, 0.5f, 0.25f);
        });
        close(ends[0]);
        close(ends[1]);
        std::remove(fifo.c_str());
        const std::string written = shellrun::slurp(path);
        std::remove(path.c_str());
        EXPECT_EQ(written, "2 0.5 0.25\n");
    }
}

// Two threads write lines at once to a pipe of one page that the test reads as fast as it can,
// so that some lines fit and some are dropped: every line read is one of theirs, whole, and
// those read and those counted as dropped add up to those written.
TEST(StandardOutput, LinesFromTwoThreadsAtOnceStayWholeAndAreCountedExactly) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
    const std::string counts = temporaryPath("threads.err");
    const int perThread = 20000;
    // Forked before any thread of this process starts, and read here meanwhile: the child's
    // threads are the only ones, as the ThreadSanitizer build needs.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        close(ends[0]);
        dup2(openFile(counts), STDERR_FILENO);
        const auto writeLines = [&](int thread) {
            for (int i = 0; i < perThread; ++i) ofEchoLine(thread, i, 0.5f, "of a long line");
        };
        std::thread first(writeLines, 1);
        std::thread second(writeLines, 2);
        first.join();
        second.join();
        const ofUnwrittenLines unwritten = ofGetUnwrittenLines(ofStandardStream::output);
        std::FILE* out = std::fopen(counts.c_str(), "w");
        std::fprintf(out, "%zu %zu\n", unwritten.dropped, unwritten.lost);
        std::fclose(out);
        std::_Exit(0);
    }
    close(ends[1]);
    std::string read;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        read.append(buffer, std::size_t(got));
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::size_t dropped = 0;
    std::size_t lost = 0;
    std::istringstream(shellrun::slurp(counts)) >> dropped >> lost;
    std::remove(counts.c_str());
    std::istringstream lines(read);
    std::size_t whole = 0;
    int next[3] = {0, 0, 0};
    for (std::string line; std::getline(lines, line);) {
        int thread = 0;
        int index = -1;
        char rest[64] = {};
        const bool parsed =
            std::sscanf(line.c_str(), "%d %d 0.5 %63[^\n]", &thread, &index, rest) == 3 &&
            (thread == 1 || thread == 2) && std::string(rest) == "of a long line";
        ASSERT_TRUE(parsed) << "not a whole line of either thread: \"" << line << "\"";
        // Each thread's lines in its own order.
        EXPECT_GE(index, next[thread]);
        next[thread] = index + 1;
        ++whole;
    }
    EXPECT_EQ(lost, 0u);
    EXPECT_GT(whole, 0u);
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(whole + dropped, std::size_t(2 * perThread));
}

}  // namespace
