// Where the real program's standard output and error go when nobody watches them: a pipe
// nobody reads, a pipe whose reader has gone, a terminal nobody reads, a full file system, a
// closed descriptor. None of them may stop the frames, reception or exit, and every line
// written is whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "disc_checks.h"
#include "ofReporter.h"
#include "ofStandardOutput.h"
#include "osc_packets.h"
#include "osc_udp.h"
#include "shell_run.h"
#include "text_counts.h"
#include "xsession.h"

using xsession::orange;
using xsession::ProgramRun;
using xsession::ProgramStreams;
using xsession::XvfbSession;

namespace {

const int oscPort = 12345;

// A named pipe whose read end the test holds open and never reads, until it closes it.
class UnreadPipe {
public:
    UnreadPipe() : path(testing::TempDir() + "embertrail-output-" + std::to_string(getpid())) {
        std::remove(path.c_str());
        if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
        // Open before the program does, so that its open for writing does not wait.
        readEnd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~UnreadPipe() {
        closeReadEnd();
        std::remove(path.c_str());
    }
    UnreadPipe(const UnreadPipe&) = delete;
    UnreadPipe& operator=(const UnreadPipe&) = delete;

    //! Makes the pipe hold bytes at most (down to a page), so that it fills sooner.
    void holdAtMost(int bytes) {
        if (fcntl(readEnd, F_SETPIPE_SZ, bytes) < 0) ADD_FAILURE() << "F_SETPIPE_SZ " << path;
    }

    //! Everything in the pipe now.
    std::string readAll() {
        std::string read;
        char buffer[4096];
        for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;)
            read.append(buffer, std::size_t(got));
        return read;
    }

    void closeReadEnd() {
        if (readEnd >= 0) close(readEnd);
        readEnd = -1;
    }
    //! Fills the pipe to the last byte, as a reader that stalled long ago leaves it.
    void fill() {
        const int writeEnd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const std::string block(4096, 'x');
        while (write(writeEnd, block.data(), block.size()) > 0) {
        }
        while (write(writeEnd, "x", 1) > 0) {
        }
        close(writeEnd);
    }

    const std::string path;

private:
    int readEnd = -1;
};

int count(const std::string& text, const std::string& part) {
    return int(textcounts::occurrences(text, part));
}

using textcounts::countsAfter;

// A pseudo-terminal whose master end the test holds and never reads, as an ssh login whose
// connection has hung leaves its terminal.
class UnreadTerminal {
public:
    UnreadTerminal() {
        char name[256] = "";
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
        path = name;
    }
    ~UnreadTerminal() {
        close(master);
        close(slave);
    }
    UnreadTerminal(const UnreadTerminal&) = delete;
    UnreadTerminal& operator=(const UnreadTerminal&) = delete;

    //! Fills its buffer to the last byte.
    void fill() {
        const int writeEnd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const std::string block(256, 'x');
        while (write(writeEnd, block.data(), block.size()) > 0) {
        }
        while (write(writeEnd, "x", 1) > 0) {
        }
        close(writeEnd);
    }

    std::string path;

private:
    int master = -1;
    int slave = -1;
};

class ProgramOutput : public ::testing::Test {
protected:
    // The program is running its frames with its receiver listening.
    void start(const std::string& outputTo) {
        ProgramStreams streams;
        streams.outputTo = outputTo;
        start(streams);
    }
    void start(const ProgramStreams& streams) {
        program = std::make_unique<ProgramRun>(session, std::vector<std::string>{EMBERTRAIL_BINARY},
                                               streams);
        // The receiver listens before the first frame.
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program->standardError();
    }
    void sendCursors(int messages) {
        for (int i = 0; i < messages; ++i) {
            sender.sendTo(oscPort, oscpackets::tuioSet(i % 8, float(i % 1000) / 1000, 0.5f));
            // Paced, so that the socket's buffer does not drop most of them.
            if (i % 200 == 199) usleep(20000);
        }
    }
    // The program's standard error contains text, within a while.
    bool waitForError(const std::string& text) {
        for (int tries = 0; tries < 200; ++tries) {
            if (program->standardError().find(text) != std::string::npos) return true;
            if (!program->running()) return false;
            usleep(100000);
        }
        return false;
    }
    // Escape reaches the program, which ends with status 0 once it answers.
    void expectEscapeAnswered(double seconds = 20) {
        ASSERT_EQ(session.shell("xdotool key Escape"), 0);
        const auto status = program->waitForExit(seconds);
        ASSERT_TRUE(status) << "Escape was not answered within " << seconds
                            << " s: the frames, or the exit, have stopped";
        EXPECT_EQ(*status, 0) << program->standardError();
    }

    XvfbSession session;
    const oscudp::Socket sender;
    std::unique_ptr<ProgramRun> program;
};

// Writes path until its file system is full, down to its last byte.
void fillFileSystem(const std::string& path) {
    const int fill = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string page(4096, 'f');
    while (write(fill, page.data(), page.size()) > 0) {
    }
    while (write(fill, "f", 1) > 0) {
    }
    close(fill);
}

TEST_F(ProgramOutput, APipeNobodyReadsDropsEchoLinesAndTheFramesGoOn) {
    UnreadPipe pipe;
    start(pipe.path);
    // About 20 bytes a line: several times what the pipe holds.
    sendCursors(12000);
    ASSERT_TRUE(waitForError("dropped")) << program->standardError();
    expectEscapeAnswered();
    EXPECT_NE(program->standardError().find("standard output is not being read, dropped "),
              std::string::npos)
        << program->standardError();
}

// Echo lines dropped in two bursts a little over a second apart are said twice, each in its
// second, long before the exit; said at most every five seconds, the second would come later.
TEST_F(ProgramOutput, EchoLinesDroppedInTwoBurstsASecondApartAreSaidTwice) {
    UnreadPipe pipe;
    pipe.holdAtMost(4096);
    start(pipe.path);
    const std::string said = "standard output is not being read, dropped ";
    sendCursors(600);
    ASSERT_TRUE(waitForError(said)) << program->standardError();
    const auto first = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(first + std::chrono::milliseconds(1200));
    sendCursors(200);
    const auto deadline = first + std::chrono::milliseconds(3500);
    while (count(program->standardError(), said) < 2 &&
           std::chrono::steady_clock::now() < deadline) {
        usleep(20000);
    }
    EXPECT_EQ(count(program->standardError(), said), 2) << program->standardError();
    expectEscapeAnswered();
}

TEST_F(ProgramOutput, APipeWhoseReaderHasGoneIsSaidOnceAndTheProgramGoesOn) {
    UnreadPipe pipe;
    start(pipe.path);
    pipe.closeReadEnd();
    sendCursors(50);
    ASSERT_TRUE(waitForError("standard output is gone")) << program->standardError();
    sendCursors(50);
    expectEscapeAnswered();
    EXPECT_EQ(count(program->standardError(), "standard output is gone"), 1)
        << program->standardError();
}

TEST_F(ProgramOutput, AFullFileSystemIsSaidOnceAndCountedAtExit) {
    start("/dev/full");
    sendCursors(30);
    ASSERT_TRUE(waitForError("No space left on device")) << program->standardError();
    sendCursors(30);
    expectEscapeAnswered();
    const std::string error = program->standardError();
    EXPECT_EQ(count(error, "writing standard output failed: No space left on device"), 1) << error;
    EXPECT_NE(error.find("writing standard output failed, lost "), std::string::npos) << error;
}

// Lines that cannot be written, on either stream, from either thread, and descriptors an
// operator's setup leaves in an odd state. Whatever the setup, the program takes the messages
// sent after the stall, and Escape ends it at once: no line it writes waits for a reader.
TEST_F(ProgramOutput, NoSetupOfItsStreamsStopsFramesReceptionOrExit) {
    enum class Send { mistyped, malformed, cursors };
    const struct {
        const char* setup;
        bool errorToFullPipe;
        bool outputToFullPipe;
        bool outputClosed;
        bool errorClosed;
        int extraOpen;
        std::vector<Send> sends;
    } cases[] = {
        // The getters' diagnostics, on the main thread: a phone sending int32s.
        {"standard error a full pipe nobody reads, mistyped messages",
         true,
         false,
         false,
         false,
         0,
         {Send::mistyped, Send::cursors}},
        // The drop lines, on the receive thread.
        {"standard error a full pipe nobody reads, malformed datagrams",
         true,
         false,
         false,
         false,
         0,
         {Send::malformed, Send::cursors}},
        // embertrail >fifo 2>&1
        {"both streams on one full pipe",
         true,
         true,
         false,
         false,
         0,
         {Send::malformed, Send::mistyped, Send::cursors}},
        // The first drop line must not wait for the start-up line on a stalled standard output.
        {"standard output a full pipe before the first drop line",
         false,
         true,
         false,
         false,
         0,
         {Send::malformed, Send::cursors}},
        // The X connection would otherwise take descriptor 1 or 2 and receive the lines.
        {"started with standard output closed", false, false, true, false, 0, {Send::cursors}},
        {"started with standard error closed",
         false,
         false,
         false,
         true,
         0,
         {Send::malformed, Send::mistyped, Send::cursors}},
        // Past FD_SETSIZE, where select() writes outside its set.
        {"started with 1 100 descriptors open",
         false,
         false,
         false,
         false,
         1100,
         {Send::malformed, Send::cursors}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        UnreadPipe pipe;
        pipe.fill();
        ProgramStreams streams;
        if (c.outputToFullPipe) streams.outputTo = pipe.path;
        if (c.errorToFullPipe) streams.errorTo = pipe.path;
        streams.outputClosed = c.outputClosed;
        streams.errorClosed = c.errorClosed;
        streams.extraOpen = c.extraOpen;
        program = std::make_unique<ProgramRun>(session, std::vector<std::string>{EMBERTRAIL_BINARY},
                                               streams);
        if (!session.waitForPixel(512, 384, orange, 20)) {
            ADD_FAILURE() << "no first frame: " << program->standardError();
            program.reset();
            continue;
        }
        for (const Send send : c.sends) {
            switch (send) {
                case Send::mistyped:
                    for (int i = 0; i < 2000; ++i) {
                        sender.sendTo(oscPort,
                                      oscpackets::message("/msaremote/accelerometer", "iii",
                                                          oscpackets::i32(1) + oscpackets::i32(0) +
                                                              oscpackets::i32(0)));
                        if (i % 200 == 199) usleep(20000);
                    }
                    break;
                case Send::malformed:
                    sender.sendTo(oscPort, oscpackets::malformedPackets()[0].bytes);
                    break;
                case Send::cursors:
                    for (int i = 0; i < 100; ++i) {
                        sender.sendTo(oscPort, oscpackets::tuioSet(7, float(i) / 1000, 0.5f));
                    }
                    break;
            }
        }
        const bool outputCollected = !c.outputToFullPipe && !c.outputClosed;
        if (outputCollected) {
            // The last of the messages sent after the stall: the receive thread went on.
            EXPECT_TRUE(program->waitForOutput("7 0.099 0.5\n", 10)) << program->standardError();
        }
        const bool errorCollected = !c.errorToFullPipe && !c.errorClosed;
        if (errorCollected && c.outputToFullPipe) {
            EXPECT_TRUE(waitForError("ofxOscReceiver: malformed OSC packet, dropped 1 datagram\n"))
                << program->standardError();
        }
        // Each setup is tried, whichever went wrong before it: one left running is killed.
        EXPECT_EQ(session.shell("xdotool key Escape"), 0);
        const auto status = program->waitForExit(5);
        EXPECT_TRUE(status) << "Escape was not answered within 5 s: the frames, or the exit, "
                               "have stopped";
        if (status) {
            EXPECT_EQ(*status, 0) << program->standardError();
        }
        program.reset();
    }
}

// Standard output, standard error or both on a terminal whose reader has stalled: the frames go
// on, the messages sent after the stall are taken (a clear, then a cursor whose discs alone are
// on the screen), and Escape is answered at once. Standard output fills the terminal with the
// echo of a flood of cursors; standard error, which says little, finds it full from the start.
TEST_F(ProgramOutput, ATerminalNobodyReadsStopsNeitherFramesNorMessagesNorEscape) {
    const struct {
        const char* streams;
        bool output;
        bool error;
    } cases[] = {
        {"standard output", true, false},
        {"standard error", false, true},
        {"both streams", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.streams);
        UnreadTerminal terminal;
        if (!c.output) terminal.fill();
        ProgramStreams streams;
        if (c.output) streams.outputTo = terminal.path;
        if (c.error) streams.errorTo = terminal.path;
        start(streams);
        if (HasFatalFailure()) return;
        if (c.output) {
            sendCursors(12000);
        } else {
            for (int i = 0; i < 50; ++i) {
                sender.sendTo(oscPort, oscpackets::malformedPackets()[0].bytes);
                // Mistyped, so that the getters speak; zero, so that nothing drifts.
                sender.sendTo(oscPort, oscpackets::message("/msaremote/accelerometer", "iii",
                                                           oscpackets::i32(0) + oscpackets::i32(0) +
                                                               oscpackets::i32(0)));
            }
        }
        if (!c.error) {
            EXPECT_TRUE(waitForError("standard output is not being read, dropped "))
                << program->standardError();
        }
        sender.sendTo(oscPort, oscpackets::message("/embertrail/clear", "", ""));
        for (int i = 0; i < 20; ++i) sender.sendTo(oscPort, oscpackets::tuioSet(5, 0.25f, 0.25f));
        expectDiscsOnlyNear(session, 256, 192, 60);
        expectEscapeAnswered(5);
        program.reset();
    }
}

// A FIFO of one page, read only once the program has ended: the lines that fit in it are
// written, though after the first line it has no free page left.
TEST_F(ProgramOutput, AFifoOfOnePageReadOnlyAtTheEndGetsTheLinesThatFit) {
    UnreadPipe pipe;
    pipe.holdAtMost(4096);
    start(pipe.path);
    if (HasFatalFailure()) return;
    // 16 bytes a line ("1 0.125 0.03125"): 253 fill the page after the start-up line.
    for (int i = 0; i < 400; ++i) sender.sendTo(oscPort, oscpackets::tuioSet(1, 0.125f, 0.03125f));
    ASSERT_TRUE(waitForError("standard output is not being read, dropped "))
        << program->standardError();
    expectEscapeAnswered();
    const std::string read = pipe.readAll();
    const std::string startLine = "listening for osc messages on port 12345\n";
    ASSERT_EQ(read.rfind(startLine, 0), 0u) << read;
    const int echoed = count(read, "1 0.125 0.03125\n");
    EXPECT_EQ(read.size(), startLine.size() + std::size_t(echoed) * 16) << "a line not whole";
    EXPECT_EQ(echoed, int(4096 - startLine.size()) / 16) << read.size() << " bytes read";
    EXPECT_EQ(echoed + countsAfter(program->standardError(),
                                   "standard output is not being read, dropped "),
              400)
        << program->standardError();
}

// Drops in the last second before Escape are said at exit, with those said before them.
TEST_F(ProgramOutput, DropsInTheLastSecondAreSaidAtExit) {
    start("");
    for (int i = 0; i < 6; ++i) sender.sendTo(oscPort, oscpackets::malformedPackets()[0].bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    expectEscapeAnswered();
    const std::string error = program->standardError();
    EXPECT_EQ(countsAfter(error, "ofxOscReceiver: malformed OSC packet, dropped "), 6) << error;
}

// Standard output a file on a small file system that fills, mid-line, and is then emptied:
// the cut line is counted with the lost ones and does not swallow the next, and every other
// line is whole.
TEST_F(ProgramOutput, ALineCutByAFullFileSystemIsCountedAndTheNextStartsOnItsOwn) {
    // A mount of the test's own, seen by this process and the program alone.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "needs root, to mount a small file system of its own";
    }
    const std::string folder = testing::TempDir() + "embertrail-full-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k"), 0);
    const std::string output = folder + "/echo";
    const std::string filler = folder + "/filler";
    close(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    start(output);
    if (HasFatalFailure()) return;
    // Everything the file system has left but the room in the echo file's last page, so that
    // the line crossing its end is cut.
    fillFileSystem(filler);
    std::vector<std::string> sent;
    const auto sendCursors = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            sender.sendTo(oscPort, oscpackets::tuioSet(3, float(i) / 4096, 0.25f));
            std::ostringstream line;
            line << 3 << ' ' << float(i) / 4096 << ' ' << 0.25f;
            sent.push_back(line.str());
            if (i % 100 == 99) usleep(20000);
        }
    };
    sendCursors(0, 1000);
    ASSERT_TRUE(waitForError("No space left on device")) << program->standardError();
    usleep(300000);
    std::remove(filler.c_str());
    sendCursors(1000, 1100);
    for (int tries = 0;
         tries < 200 && shellrun::slurp(output).find(sent.back()) == std::string::npos; ++tries) {
        usleep(50000);
    }
    expectEscapeAnswered();

    const std::string written = shellrun::slurp(output);
    umount2(folder.c_str(), MNT_DETACH);
    rmdir(folder.c_str());
    const std::set<std::string> lines(sent.begin(), sent.end());
    std::istringstream text(written);
    int whole = 0;
    int cut = 0;
    std::string line;
    std::getline(text, line);  // the start-up line
    EXPECT_EQ(line, "listening for osc messages on port 12345");
    while (std::getline(text, line)) {
        if (lines.count(line) == 1) {
            ++whole;
            continue;
        }
        // A fragment, on a line of its own: the start of a line that was sent.
        ++cut;
        bool begins = false;
        for (const std::string& one : sent)
            begins = begins || one.compare(0, line.size(), line) == 0;
        EXPECT_TRUE(begins) << "not a line sent, nor the start of one: \"" << line << "\"";
    }
    EXPECT_LE(cut, 1) << written;
    EXPECT_GT(whole, 0);
    EXPECT_NE(written.find(sent.back() + "\n"), std::string::npos) << "echo did not resume";
    const std::string error = program->standardError();
    const int lost = countsAfter(error, "writing standard output failed, lost ");
    EXPECT_GT(lost, 0) << error;
    // Each message's line is whole in the file, or counted as lost: the cut one among them.
    EXPECT_EQ(whole + lost, int(sent.size())) << error;
}

// Both streams on one open file (`>file 2>&1`) on a small file system that fills mid-line, and
// is then emptied: the receiver's line that comes first after the space is back starts on a line
// of its own, not glued to the cut echo line; every other line is whole, and each message's
// line is in the file or counted as lost, exactly.
TEST_F(ProgramOutput, BothStreamsOnOneFillingFileKeepEveryLineWholeAndCountExactly) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "needs root, to mount a small file system of its own";
    }
    const std::string folder = testing::TempDir() + "embertrail-both-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k"), 0);
    const std::string output = folder + "/both";
    const std::string filler = folder + "/filler";
    close(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    ProgramStreams streams;
    streams.outputTo = output;
    streams.errorToOutput = true;
    start(streams);
    if (HasFatalFailure()) return;
    fillFileSystem(filler);
    std::vector<std::string> sent;
    const auto sendCursors = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            // 16 bytes each ("3 0.100011 0.25"): after the start-up line's 41, the file's
            // first page ends 7 bytes into the 254th.
            const float x = float(100001 + 10 * i) / 1000000;
            sender.sendTo(oscPort, oscpackets::tuioSet(3, x, 0.25f));
            std::ostringstream line;
            line << 3 << ' ' << x << ' ' << 0.25f;
            sent.push_back(line.str());
            if (i % 100 == 99) usleep(20000);
        }
    };
    const auto waitForFile = [&](const std::string& text) {
        for (int tries = 0; tries < 200; ++tries) {
            if (shellrun::slurp(output).find(text) != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    };
    sendCursors(0, 1000);
    usleep(500000);
    std::remove(filler.c_str());
    sender.sendTo(oscPort, oscpackets::malformedPackets()[0].bytes);
    EXPECT_TRUE(waitForFile("ofxOscReceiver: malformed OSC packet, dropped 1 datagram\n"))
        << shellrun::slurp(output);
    sendCursors(1000, 1100);
    EXPECT_TRUE(waitForFile(sent.back() + "\n"));
    expectEscapeAnswered();

    const std::string written = shellrun::slurp(output);
    umount2(folder.c_str(), MNT_DETACH);
    rmdir(folder.c_str());
    const std::set<std::string> lines(sent.begin(), sent.end());
    const auto startOfOneSent = [&](const std::string& line) {
        for (const std::string& one : sent) {
            if (one.compare(0, line.size(), line) == 0) return true;
        }
        return false;
    };
    const std::string counted = "embertrail: writing standard output failed, lost ";
    std::istringstream text(written);
    int whole = 0;
    int lost = 0;
    int cut = 0;
    for (std::string line; std::getline(text, line);) {
        if (lines.count(line) == 1) {
            ++whole;
            continue;
        }
        const bool said = line.rfind("embertrail: ", 0) == 0 ||
                          line.rfind("ofxOscReceiver: ", 0) == 0 ||
                          line == "listening for osc messages on port 12345";
        EXPECT_TRUE(said || startOfOneSent(line))
            << "not a line sent, nor the start of one, nor the program's own: \"" << line << "\"";
        EXPECT_EQ(line.find("embertrail: ", 1), std::string::npos) << "glued: \"" << line << "\"";
        EXPECT_EQ(line.find("ofxOscReceiver: ", 1), std::string::npos)
            << "glued: \"" << line << "\"";
        if (!said) ++cut;
        // A count, from a line of it that is whole: its last word agrees with its number.
        if (line.rfind(counted, 0) == 0) {
            const int count = std::atoi(line.c_str() + counted.size());
            const std::string end = count == 1 ? " echo line" : " echo lines";
            if (line.size() >= end.size() &&
                line.compare(line.size() - end.size(), end.size(), end) == 0) {
                lost += count;
            }
        }
    }
    EXPECT_LE(cut, 1) << written;
    EXPECT_GT(whole, 0);
    EXPECT_GT(lost, 0) << written;
    EXPECT_EQ(whole + lost, int(sent.size())) << written;
}

// The writes of one process whose standard output is first a full device, then a file with
// room: the lines written after the space came back are all there.
TEST(StandardOutput, EchoResumesOnceWritesSucceedAgain) {
    const std::string path = testing::TempDir() + "embertrail-resume-" + std::to_string(getpid());
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int full = open("/dev/full", O_WRONLY);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        dup2(full, STDOUT_FILENO);
        for (int i = 0; i < 3; ++i) ofEchoLine(i, 0.5f, 0.25f);
        dup2(file, STDOUT_FILENO);
        for (int i = 3; i < 6; ++i) ofEchoLine(i, 0.5f, 0.25f);
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream written(path);
    std::stringstream text;
    text << written.rdbuf();
    std::remove(path.c_str());
    EXPECT_EQ(text.str(), "3 0.5 0.25\n4 0.5 0.25\n5 0.5 0.25\n");
}

// The writes of one process whose standard output is a file it may not grow past 40 bytes,
// then may again, as a full file system that is emptied: the write that crosses the bound is
// cut, and the rest of that line is dropped and counted; the next line starts on its own.
TEST(StandardOutput, ALineCutShortIsCountedAndTheNextStartsOnALineOfItsOwn) {
    const std::string path = testing::TempDir() + "embertrail-cut-" + std::to_string(getpid());
    const std::string errors = path + ".err";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ofSetProgramName("embertrail");
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        // Past the bound a write fails with EFBIG rather than ending the process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit size{};
        getrlimit(RLIMIT_FSIZE, &size);
        const rlimit bounded{40, size.rlim_max};
        setrlimit(RLIMIT_FSIZE, &bounded);
        // 11 bytes a line: three fit, the fourth is cut after 7 bytes, two more fail.
        for (int i = 0; i < 6; ++i) ofEchoLine(i, 0.5f, 0.25f);
        setrlimit(RLIMIT_FSIZE, &size);
        for (int i = 6; i < 8; ++i) ofEchoLine(i, 0.5f, 0.25f);
        ofReportWhatIsLeft();
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string written = shellrun::slurp(path);
    const std::string said = shellrun::slurp(errors);
    std::remove(path.c_str());
    std::remove(errors.c_str());
    EXPECT_EQ(written, "0 0.5 0.25\n1 0.5 0.25\n2 0.5 0.25\n3 0.5 0\n6 0.5 0.25\n7 0.5 0.25\n");
    EXPECT_NE(said.find("embertrail: writing standard output failed, lost 3 echo lines\n"),
              std::string::npos)
        << said;
}

}  // namespace
