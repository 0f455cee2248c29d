// The real program on Xvfb under a flood of datagrams from 127.0.0.1, as fast as one sending
// thread goes, for a bounded time: accelerometer messages, malformed datagrams and a short
// burst of TUIO "set" messages. A probe preloaded into the program counts its frames and, at
// the end of its exit path, lists what is still open.
//
// The figures are measured and printed; the pass limits are generous on purpose, so that a
// slow or busy machine does not fail a sound program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "osc_packets.h"
#include "osc_udp.h"
#include "probe.h"
#include "xsession.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace oscpackets;
using xsession::Probe;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back in quarantine (256 MB) and pads every allocation.
const double memoryLimitMegabytes = 1024;
#else
const double memoryLimitMegabytes = 256;
#endif

const int oscPort = 12345;
// Each "set" lays a trail point that is never taken away, and every frame draws them all.
const int tuioBurst = 500;
const double floodSeconds = 3;
const std::size_t floodDatagramLimit = 5'000'000;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sends datagrams round-robin to 127.0.0.1 on its own thread until it has sent its count, its
// time is up or it is stopped, whichever comes first.
class Flooder {
public:
    Flooder(std::vector<std::string> burst, std::vector<std::string> cycle, double seconds)
        : thread([this, burst = std::move(burst), cycle = std::move(cycle), seconds] {
              run(burst, cycle, seconds);
          }) {}
    ~Flooder() { stop(); }
    Flooder(const Flooder&) = delete;
    Flooder& operator=(const Flooder&) = delete;

    //! Waits for the sender to end, stopping it first.
    void stop() {
        stopRequested = true;
        if (thread.joinable()) thread.join();
    }
    std::size_t sent() const { return sentCount; }
    double seconds() const { return elapsed; }

private:
    void run(const std::vector<std::string>& burst, const std::vector<std::string>& cycle,
             double seconds) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(oscPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::duration<double>(seconds);
        for (const std::string& bytes : burst) {
            sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
            ++sentCount;
        }
        // Many datagrams a system call, the fastest one sender goes. Not connected: a refusal
        // once the program has gone does not end a batch early; the count and the deadline
        // end the flood.
        const std::size_t batch = 64;
        std::vector<iovec> pieces(batch);
        std::vector<mmsghdr> headers(batch);
        std::size_t next = 0;
        while (!stopRequested && sentCount < floodDatagramLimit && Clock::now() < deadline) {
            for (std::size_t i = 0; i < batch; ++i, ++next) {
                const std::string& bytes = cycle[next % cycle.size()];
                pieces[i] = {const_cast<char*>(bytes.data()), bytes.size()};
                headers[i] = {};
                headers[i].msg_hdr.msg_name = &to;
                headers[i].msg_hdr.msg_namelen = sizeof to;
                headers[i].msg_hdr.msg_iov = &pieces[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int sent = sendmmsg(fd, headers.data(), unsigned(batch), 0);
            // A refused batch still counts as sent: the datagrams went as far as the kernel.
            sentCount += sent > 0 ? std::size_t(sent) : batch;
        }
        elapsed = secondsSince(start);
        close(fd);
    }

    std::atomic<bool> stopRequested{false};
    std::atomic<std::size_t> sentCount{0};
    std::atomic<double> elapsed{0};
    std::thread thread;
};

std::vector<std::string> tuioSets() {
    std::vector<std::string> sets;
    for (int i = 0; i < tuioBurst; ++i) {
        sets.push_back(tuioSet(i, 0.1f + 0.8f * float(i) / tuioBurst, 0.5f));
    }
    return sets;
}

// Mostly accelerometer messages, one malformed datagram in five.
std::vector<std::string> floodCycle() {
    const std::vector<Malformed> malformed = malformedPackets();
    std::vector<std::string> cycle;
    for (std::size_t i = 0; i < 4 * malformed.size(); ++i) {
        const float tilt = 0.001f * float(i % 7);
        cycle.push_back(
            message("/msaremote/accelerometer", "fff", f32(tilt) + f32(-tilt) + f32(0.5f)));
        if (i % 4 == 3) cycle.push_back(malformed[i / 4].bytes);
    }
    return cycle;
}

double residentMegabytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024;
        }
    }
    return 0;
}

// Reads what the program writes to standard output from where the last read ended, so that
// waiting for one line does not read tens of megabytes of echo again and again.
class OutputTail {
public:
    explicit OutputTail(pid_t pid)
        : fd(open(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), O_RDONLY)) {}
    ~OutputTail() { close(fd); }
    OutputTail(const OutputTail&) = delete;
    OutputTail& operator=(const OutputTail&) = delete;

    //! Skips everything written so far.
    void skipToEnd() { lseek(fd, 0, SEEK_END); }
    //! Seconds until text appears, or a negative value when it has not within the time.
    double waitFor(const std::string& text, double seconds) {
        const auto start = Clock::now();
        std::string window;
        char buffer[65536];
        while (secondsSince(start) < seconds) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                window.append(buffer, std::size_t(got));
                if (window.find(text) != std::string::npos) return secondsSince(start);
                if (window.size() > text.size()) window.erase(0, window.size() - text.size());
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return -1;
    }

private:
    int fd;
};

struct FloodFigures {
    double datagramsPerSecond = 0;
    double framesPerSecond = 0;
    double longestFrameGap = 0;
    double peakMegabytes = 0;
    std::uint64_t frames = 0;
};

// Floods the running program and watches its frames and memory meanwhile.
FloodFigures flood(const Probe& probe, pid_t pid, std::vector<std::string> burst, double seconds) {
    FloodFigures figures;
    const std::uint64_t framesBefore = probe.frames();
    const auto start = Clock::now();
    Flooder flooder(std::move(burst), floodCycle(), seconds);
    std::uint64_t lastFrames = framesBefore;
    auto lastFrameSeen = start;
    while (secondsSince(start) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::uint64_t now = probe.frames();
        if (now != lastFrames) {
            figures.longestFrameGap =
                std::max(figures.longestFrameGap,
                         std::chrono::duration<double>(Clock::now() - lastFrameSeen).count());
            lastFrames = now;
            lastFrameSeen = Clock::now();
        }
        figures.peakMegabytes = std::max(figures.peakMegabytes, residentMegabytes(pid, "VmRSS"));
    }
    flooder.stop();
    const double elapsed = secondsSince(start);
    figures.longestFrameGap = std::max(figures.longestFrameGap, secondsSince(lastFrameSeen));
    figures.frames = probe.frames() - framesBefore;
    figures.framesPerSecond = double(figures.frames) / elapsed;
    figures.datagramsPerSecond = double(flooder.sent()) / flooder.seconds();
    figures.peakMegabytes = std::max(figures.peakMegabytes, residentMegabytes(pid, "VmHWM"));
    return figures;
}

void print(const char* phase, const FloodFigures& figures) {
    std::cout << phase << ": " << std::lround(figures.datagramsPerSecond) << " datagrams/s sent, "
              << figures.frames << " frames (" << figures.framesPerSecond << " per second), "
              << "longest gap between frames " << figures.longestFrameGap << " s, peak memory "
              << figures.peakMegabytes << " MB" << std::endl;
}

class Flood : public ::testing::Test {
protected:
    Flood() { probe.restoreEnvironment(); }

    void SetUp() override {
        // The receiver listens before the first frame; the start-up line is not flushed.
        const auto start = Clock::now();
        while (probe.frames() < 3 && secondsSince(start) < 30) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(probe.frames(), 3u) << "the program draws no frames: " << program.standardError();
    }

    Probe probe;
    xsession::XvfbSession session;
    xsession::ProgramRun program{session};
};

TEST_F(Flood, FramesGoOnMemoryStaysBoundedAndASingleMessageIsAnsweredAfterIt) {
    const FloodFigures figures = flood(probe, program.pid(), tuioSets(), floodSeconds);
    print("flood", figures);
    ASSERT_TRUE(program.running()) << program.standardError();
    // A drain that never ends completes at most the frame that was under way.
    EXPECT_GE(figures.frames, 2u);
    EXPECT_LT(figures.peakMegabytes, memoryLimitMegabytes);

    // Whatever the flood left queued is taken within a few frames; then one message.
    OutputTail output(program.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    output.skipToEnd();
    const oscudp::Socket sender;
    sender.sendTo(oscPort, message("/msaremote/accelerometer", "fff",
                                   f32(0.125f) + f32(0.625f) + f32(-0.375f)));
    const double answered = output.waitFor("0.125 0.625 -0.375\n", 5);
    std::cout << "after the flood, one message answered in " << answered << " s" << std::endl;
    EXPECT_GE(answered, 0) << "no answer within 5 s";

    // When the receive path drops datagrams or messages the program says so on the error
    // stream, for each reason never more than once a second.
    const std::string errors = program.standardError();
    std::size_t dropLines = 0;
    std::map<std::string, int> linesByReason;
    std::istringstream errorLines(errors);
    for (std::string line; std::getline(errorLines, line);) {
        const std::size_t dropped = line.find(", dropped ");
        if (dropped == std::string::npos) continue;
        ++dropLines;
        ++linesByReason[line.substr(0, dropped)];
    }
    for (const auto& [reason, lines] : linesByReason) {
        EXPECT_LE(double(lines), floodSeconds + 2) << reason << "\n" << errors.substr(0, 2000);
    }
    const std::string echoed = program.standardOutput();
    std::cout << std::count(echoed.begin(), echoed.end(), '\n') << " lines echoed, " << dropLines
              << " lines about dropped messages" << std::endl;

    // For comparison: the frame rate once the flood is over, with the burst's trail still there.
    const std::uint64_t quietFrames = probe.frames();
    const auto quietStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::cout << "without the flood: "
              << double(probe.frames() - quietFrames) / secondsSince(quietStart)
              << " frames per second" << std::endl;
}

TEST_F(Flood, EscapeEndsItMidFloodAndTheExitLeavesNothingOpen) {
    const auto start = Clock::now();
    // Longer than it takes to see frames under way and press the key, on a slow machine too.
    Flooder flooder({}, floodCycle(), 3 * floodSeconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t framesBefore = probe.frames();
    while (probe.frames() < framesBefore + 2 && secondsSince(start) < 2 * floodSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(probe.frames(), framesBefore + 2) << "frames stopped during the flood";

    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    const auto keySent = Clock::now();
    while (program.running() && secondsSince(keySent) < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double exitSeconds = secondsSince(keySent);
    const std::size_t sentBeforeExit = flooder.sent();
    flooder.stop();
    std::cout << "Escape to exit mid-flood: " << exitSeconds << " s, "
              << std::lround(double(sentBeforeExit) / secondsSince(start)) << " datagrams/s sent"
              << std::endl;
    const std::optional<int> status = program.waitForExit(0);
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_LT(exitSeconds, 5.0);
    // In the sanitizer build a leak at exit makes the status non-zero.
    EXPECT_EQ(*status, 0) << program.standardError().substr(0, 4000);

    // At the end of the exit path, after the application object is gone: no receive thread,
    // no UDP socket, no pipe that was not already there when the program started.
    const std::vector<std::string> atStart = probe.report("start-report");
    const std::vector<std::string> atExit = probe.report("exit-report");
    ASSERT_FALSE(atExit.empty()) << "the exit path did not run to its end, or a sanitizer ended it";
    std::set<std::string> udpInodes;
    for (const std::string& line : atExit) {
        if (line.compare(0, 4, "udp ") != 0) continue;
        std::istringstream fields(line.substr(4));
        std::string field;
        for (int column = 0; column < 10 && fields >> field; ++column) {
        }
        udpInodes.insert(field);
    }
    const std::set<std::string> openAtStart(atStart.begin(), atStart.end());
    std::string reports = "at start:\n";
    for (const std::string& line : atStart) reports += line + "\n";
    reports += "at exit:\n";
    for (const std::string& line : atExit) reports += line + "\n";
    SCOPED_TRACE(reports);
    for (const std::string& line : atExit) {
        EXPECT_NE(line, "thread osc-receive") << "the receive thread outlived the exit";
        if (line.compare(0, 3, "fd ") != 0) continue;
        const std::string target = line.substr(line.find(' ', 3) + 1);
        if (target.compare(0, 8, "socket:[") == 0) {
            const std::string inode = target.substr(8, target.size() - 9);
            EXPECT_EQ(udpInodes.count(inode), 0u) << "a UDP socket is still open: " << line;
        }
        if (target.compare(0, 5, "pipe:") == 0) {
            EXPECT_EQ(openAtStart.count(line), 1u) << "a pipe made while running is open: " << line;
        }
    }
}

}  // namespace
