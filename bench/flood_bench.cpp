// The real program on Xvfb under floods from three sending threads, and under a tracker's
// steady stream: frames a second, the longest gap between frames and the peak memory, read by
// the probe preloaded into it. With EMBERTRAIL_FLOOD_REFERENCE naming another build of the
// program (bench/run.sh builds an earlier commit's), the accelerometer flood runs on both, side
// by side, and the frames are compared.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "osc_packets.h"
#include "probe.h"
#include "statistics.h"
#include "summary.h"
#include "xsession.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace oscpackets;

// No run here passes a port option, so this must be the port the program listens on by default.
const int oscPort = 12345;
const int senderThreads = 3;
const double floodSeconds = 8;
const double streamSeconds = 5;
const int accelerometerRounds = 3;

using statistics::median;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Looks for the line "field: N kB" in the process's status file and divides by 1024, so 204800 kB
// gives 200 MiB. A process that has gone, or a field that is absent, gives 0, which the callers'
// std::max ignores.
double megabytesOf(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The colon is part of the comparison, so a field whose name merely begins with the wanted
        // one does not match. std::stod then skips the blanks before the number and stops at the
        // unit.
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024;
        }
    }
    return 0;
}

// Sends datagrams round-robin to 127.0.0.1, 64 to a system call, until stopped.
void sendUntil(const std::vector<std::string>& cycle, const std::atomic<bool>& stop) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(oscPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::size_t batch = 64;
    // Both arrays keep their size for the life of the thread, since each header holds the address
    // of its piece.
    std::vector<iovec> pieces(batch);
    std::vector<mmsghdr> headers(batch);
    // The index runs on from batch to batch, so a cycle whose length does not divide 64 is still
    // sent evenly; one of 16 datagrams goes out four times a batch. The cycle must not be empty,
    // because of the modulo, and stop is looked at only between batches.
    for (std::size_t next = 0; !stop;) {
        for (std::size_t i = 0; i < batch; ++i, ++next) {
            const std::string& bytes = cycle[next % cycle.size()];
            pieces[i] = {const_cast<char*>(bytes.data()), bytes.size()};
            headers[i] = {};
            headers[i].msg_hdr.msg_name = &to;
            headers[i].msg_hdr.msg_namelen = sizeof to;
            headers[i].msg_hdr.msg_iov = &pieces[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        // The result is not used: the index has moved on already, so datagrams that were not sent
        // are skipped, not retried.
        sendmmsg(fd, headers.data(), unsigned(batch), 0);
    }
    close(fd);
}

// Bundles of 4096 bytes, each as many cursor "set" messages as fit.
std::vector<std::string> bundleFlood() {
    std::vector<std::string> bundles;
    for (int b = 0; b < 16; ++b) {
        // The explicit length of 8 keeps the terminating zero, which OSC needs as part of the
        // bundle's identifier.
        std::string bytes = std::string("#bundle", 8) + immediately();
        for (int id = 0;; ++id) {
            // Each bundle starts its ids at its own hundred, which keeps them distinct as long as
            // at most 100 sets fit in one. The remainders keep both coordinates in [0, 1): bundle
            // 2 with id 90 gives x = (104 % 97) / 97 = 7/97.
            const std::string set =
                tuioSet(b * 100 + id, float((b * 7 + id) % 97) / 97, float(id % 31) / 31);
            // The 4 is the size word in front of each element. Testing before appending keeps the
            // bundle at or under 4096 bytes, and this is the loop's only way out.
            if (bytes.size() + 4 + set.size() > 4096) break;
            bytes += word(std::uint32_t(set.size())) + set;
        }
        bundles.push_back(bytes);
    }
    return bundles;
}

std::vector<std::string> accelerometerFlood() {
    std::vector<std::string> messages;
    for (int i = 0; i < 16; ++i) {
        // Small tilts from 0 to 0.006 that start over at the eighth message.
        const float tilt = 0.001f * float(i % 7);
        messages.push_back(
            message("/msaremote/accelerometer", "fff", f32(tilt) + f32(-tilt) + f32(0.5f)));
    }
    return messages;
}

// The longest gap is in seconds; the memory is in MiB.
struct Figures {
    double framesPerSecond = 0;
    double longestGap = 0;
    double peakMegabytes = 0;
};

// Runs the program, floods it from senderThreads threads for floodSeconds and watches it.
Figures underFlood(const std::string& binary, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& cycle) {
    // The order of these locals matters: the probe must be set up before the program starts, since
    // a preload takes effect only at process start. They are destroyed in reverse, the program
    // before its X server and its probe.
    xsession::Probe probe;
    xsession::XvfbSession session;
    std::vector<std::string> command{binary};
    command.insert(command.end(), arguments.begin(), arguments.end());
    xsession::ProgramStreams streams;
    // Echo lines are discarded, so no slow reader of a pipe can hold the program up and spoil the
    // frame figures.
    streams.outputTo = "/dev/null";
    xsession::ProgramRun program(session, command, streams);
    probe.restoreEnvironment();
    const auto started = Clock::now();
    // Three frames put the start-up outside the measured time. After 30 seconds the flood begins
    // anyway, and a program that never draws then shows as 0 frames/s.
    while (probe.frames() < 3 && secondsSince(started) < 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Figures figures;
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    // Each thread gets its own copy of the cycle but shares the one stop flag, so all of them must
    // be joined before this function returns.
    for (int i = 0; i < senderThreads; ++i) senders.emplace_back(sendUntil, cycle, std::cref(stop));
    const auto start = Clock::now();
    const std::uint64_t framesBefore = probe.frames();
    std::uint64_t lastFrames = framesBefore;
    auto lastFrameSeen = start;
    while (secondsSince(start) < floodSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::uint64_t now = probe.frames();
        // Polling every 5 ms limits how finely a gap is resolved, and several frames between two
        // polls count as one step here; the frame rate comes from the probe's counter and misses
        // none.
        if (now != lastFrames) {
            figures.longestGap = std::max(figures.longestGap, secondsSince(lastFrameSeen));
            lastFrames = now;
            lastFrameSeen = Clock::now();
        }
        figures.peakMegabytes =
            std::max(figures.peakMegabytes, megabytesOf(program.pid(), "VmRSS"));
    }
    // Counts the gap still open at the end. A program that froze after 3 of the 8 seconds shows
    // about 5 s here, and one that drew nothing shows the whole flood.
    figures.longestGap = std::max(figures.longestGap, secondsSince(lastFrameSeen));
    figures.framesPerSecond = double(probe.frames() - framesBefore) / secondsSince(start);
    // VmHWM is the kernel's own high-water mark, so it catches peaks between the samples above,
    // and also any from the start-up. It has to be read while the program still runs.
    figures.peakMegabytes = std::max(figures.peakMegabytes, megabytesOf(program.pid(), "VmHWM"));
    // The senders stop only after the last figure is taken, so that everything measured was under
    // load.
    stop = true;
    for (std::thread& sender : senders) sender.join();
    return figures;
}

void print(const char* what, const std::string& binary, const Figures& figures) {
    std::printf("%s, %s: %.1f frames/s, longest gap %.3f s, peak RSS %.0f MiB\n", what,
                binary.c_str(), figures.framesPerSecond, figures.longestGap, figures.peakMegabytes);
    std::fflush(stdout);
}

// A tracker's stream: 60 bundles a second, each an "alive" of 32 cursors, their 32 "set"
// messages and an "fseq"; how many of the cursor lines are echoed.
void trackerStream(const std::string& binary) {
    const int cursors = 32;
    const int rate = 60;
    xsession::Probe probe;
    xsession::XvfbSession session;
    xsession::ProgramRun program(session, std::vector<std::string>{binary, "--max-trail", "2000"});
    probe.restoreEnvironment();
    // Datagrams sent before the port is bound would be lost and counted against the program.
    program.waitForOutput("listening for osc messages on port", 30);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(oscPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int frames = int(streamSeconds * rate);
    const auto start = Clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        // Arguments and type tags grow together: one "s" for the command, then one "i" for each
        // cursor.
        std::string alive = str("alive");
        std::string tags = "s";
        for (int id = 0; id < cursors; ++id) {
            alive += i32(id);
            tags += "i";
        }
        std::string bytes = std::string("#bundle", 8) + immediately();
        const auto add = [&bytes](const std::string& element) {
            bytes += word(std::uint32_t(element.size())) + element;
        };
        add(message("/tuio/2Dcur", tags, alive));
        for (int id = 0; id < cursors; ++id) {
            // Each cursor moves right by a hundredth of the width per frame and wraps around, on a
            // row of its own: cursor 1 in frame 95 is at x = (104 % 100) / 100 = 0.04, y = 1/32.
            add(tuioSet(id, float((frame + id * 9) % 100) / 100, float(id) / cursors));
        }
        add(message("/tuio/2Dcur", "si", str("fseq") + i32(frame + 1)));
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
        // Each deadline is counted from the start, so delays do not add up: frame 0 waits until
        // 16666 µs, frame 59 until 1 s. The product is an int and fits up to 2147 frames, about 35
        // s of stream.
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(1000000 * (frame + 1) / rate));
    }
    close(fd);
    // Gives the last frames time to be echoed before the output is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string echoed = program.standardOutput();
    // One line is taken off for the "listening" message, so any other line the program printed
    // would shift the count. With nothing lost, 300 frames of 32 cursors leave 9600.
    const long lines = long(std::count(echoed.begin(), echoed.end(), '\n')) - 1;
    const long sent = long(frames) * cursors;
    benchsummary::row("tracker stream, 60 bundles/s x 32 cursors", std::to_string(lines) + " lines",
                      std::to_string(sent) + " sent", std::to_string(sent - lines) + " lost",
                      "none lost", benchsummary::yesNo(lines == sent));
}

}  // namespace

int main() {
    const std::string ours = EMBERTRAIL_BINARY;
    const char* reference = std::getenv("EMBERTRAIL_FLOOD_REFERENCE");

    // A variable that is set but empty counts as no reference.
    const bool withReference = reference != nullptr && *reference != '\0';
    const Figures bundles = underFlood(ours, {"--max-trail", "2000"}, bundleFlood());
    print("bundle flood, --max-trail 2000", ours, bundles);
    // The earlier program's own figures beside ours: what the bounds changed.
    Figures bundlesEarlier;
    if (withReference) {
        bundlesEarlier = underFlood(reference, {"--max-trail", "2000"}, bundleFlood());
        print("bundle flood, --max-trail 2000", reference, bundlesEarlier);
    }
    // Without a reference the earlier figures are still zeros; this puts "-" in their place so
    // that they are not taken for measurements.
    const auto earlier = [withReference](const std::string& figure) {
        return withReference ? figure + " earlier" : std::string("-");
    };
    // The verdict depends on our figure alone; the earlier one is only shown beside it.
    benchsummary::row("bundle flood: longest gap between frames",
                      benchsummary::duration(bundles.longestGap),
                      earlier(benchsummary::duration(bundlesEarlier.longestGap)), "-", "<= 0.5 s",
                      benchsummary::yesNo(bundles.longestGap <= 0.5));
    benchsummary::row("bundle flood: peak RSS, --max-trail 2000",
                      benchsummary::figure(bundles.peakMegabytes, "MiB"),
                      earlier(benchsummary::figure(bundlesEarlier.peakMegabytes, "MiB")), "-",
                      "< 300 MiB", benchsummary::yesNo(bundles.peakMegabytes < 300));
    benchsummary::row("bundle flood: frames/s", benchsummary::figure(bundles.framesPerSecond, "/s"),
                      earlier(benchsummary::figure(bundlesEarlier.framesPerSecond, "/s")), "-",
                      "report", "-");

    if (withReference) {
        // The two programs take turns, three runs each: the frames of one run move by half or
        // twice with what else the host is doing, and a pair of medians taken over the same
        // minutes moves far less.
        std::vector<double> oursFrames;
        std::vector<double> earlierFrames;
        for (int round = 0; round < accelerometerRounds; ++round) {
            // Inside the loop this name hides the lambda above.
            const Figures earlier = underFlood(reference, {}, accelerometerFlood());
            print("accelerometer flood", reference, earlier);
            earlierFrames.push_back(earlier.framesPerSecond);
            const Figures tilts = underFlood(ours, {}, accelerometerFlood());
            print("accelerometer flood", ours, tilts);
            oursFrames.push_back(tilts.framesPerSecond);
        }
        const double oursMedian = median(oursFrames);
        const double earlierMedian = median(earlierFrames);
        // The floor avoids a division by zero when the reference drew no frames. Medians of 45 and
        // 60 frames/s give 0.75, which meets the goal.
        const double ratio = oursMedian / std::max(earlierMedian, 1e-9);
        benchsummary::row("accelerometer flood: frames/s, median of 3",
                          benchsummary::figure(oursMedian, "/s"),
                          benchsummary::figure(earlierMedian, "/s earlier"),
                          benchsummary::times(ratio), ">= 0.5x", benchsummary::yesNo(ratio >= 0.5));
    } else {
        // With nothing to compare against, the flood runs once and the row carries no verdict.
        const Figures tilts = underFlood(ours, {}, accelerometerFlood());
        print("accelerometer flood", ours, tilts);
        benchsummary::row("accelerometer flood: frames/s",
                          benchsummary::figure(tilts.framesPerSecond, "/s"), "not built", "-",
                          ">= 0.5x", "-");
    }

    // Runs after the floods have joined their senders, so none of their datagrams mix with the
    // counted stream. A missed goal shows only in the rows: the exit status is 0 either way.
    trackerStream(ours);
}
