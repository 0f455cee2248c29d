// Where the real program's standard output goes when nobody watches it: a pipe nobody reads,
// a pipe whose reader has gone, a full file system. None of them may stop the frames or end
// the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "ofStandardOutput.h"
#include "osc_packets.h"
#include "osc_udp.h"
#include "xsession.h"

using xsession::orange;
using xsession::ProgramRun;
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

    void closeReadEnd() {
        if (readEnd >= 0) close(readEnd);
        readEnd = -1;
    }

    const std::string path;

private:
    int readEnd = -1;
};

int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

class ProgramOutput : public ::testing::Test {
protected:
    // The program is running its frames with its receiver listening.
    void start(const std::string& outputTo) {
        program = std::make_unique<ProgramRun>(session, EMBERTRAIL_BINARY, outputTo);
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
    void expectEscapeAnswered() {
        ASSERT_EQ(session.shell("xdotool key Escape"), 0);
        const auto status = program->waitForExit(20);
        ASSERT_TRUE(status) << "Escape was not answered: the frames have stopped";
        EXPECT_EQ(*status, 0) << program->standardError();
    }

    XvfbSession session;
    const oscudp::Socket sender;
    std::unique_ptr<ProgramRun> program;
};

TEST_F(ProgramOutput, APipeNobodyReadsDropsEchoLinesAndTheFramesGoOn) {
    UnreadPipe pipe;
    start(pipe.path);
    // About 20 bytes a line: several times what the pipe holds.
    sendCursors(12000);
    ASSERT_TRUE(waitForError("dropped")) << program->standardError();
    expectEscapeAnswered();
    EXPECT_NE(program->standardError().find("standard output is not being read: dropped "),
              std::string::npos)
        << program->standardError();
}

// Echo lines dropped in two bursts a little over a second apart are said twice, each in its
// second, long before the exit; said at most every five seconds, the second would come later.
TEST_F(ProgramOutput, EchoLinesDroppedInTwoBurstsASecondApartAreSaidTwice) {
    UnreadPipe pipe;
    pipe.holdAtMost(4096);
    start(pipe.path);
    const std::string said = "standard output is not being read: dropped ";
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
    EXPECT_NE(error.find("writing standard output failed: lost "), std::string::npos) << error;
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

}  // namespace
