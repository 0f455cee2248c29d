// The real program under Xvfb: start-up (process start to first frame drawn) and the latency
// from a TUIO datagram sent to its echo line read, beside the frame time of the same run, on
// the idle scene and then on one of 600 particles and 2000 trail points.
//
// The program always listens on UDP port 12345, which the tests use too, so this benchmark
// runs in a network namespace of its own, with a loopback that nothing else shares.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_packets.h"
#include "bench_scene.h"
#include "probe.h"
#include "statistics.h"
#include "summary.h"
#include "timed_program.h"
#include "xsession.h"

namespace {

using Clock = std::chrono::steady_clock;
using statistics::percentile;
using xsession::nowNanoseconds;

// A private network namespace with its loopback up; false when this user may not make one.
bool enterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
        // Inside the new user namespace this user is itself again, so files keep their owner.
        const auto writeFile = [](const char* path, const std::string& text) {
            const int fd = open(path, O_WRONLY);
            if (fd < 0) return;
            if (write(fd, text.data(), text.size()) < 0) std::perror(path);
            close(fd);
        };
        writeFile("/proc/self/setgroups", "deny");
        writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0) close(fd);
    return up;
}

// A socket that sends to the program's port on the loopback.
class Sender {
public:
    Sender() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(12345);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~Sender() { close(fd); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    void send(const std::string& datagram) {
        if (::send(fd, datagram.data(), datagram.size(), 0) < 0) std::perror("latency_bench: send");
    }

private:
    int fd = -1;
};

// Lays the trail of 600 + 2000 in the running program: one cursor per trail point, with ids
// below 0 so that their lines are told apart from the samples', and a tilt that gives the
// trail circles a radius of 10 pixels. The trail holds the points of the samples taken before
// (laid), and half of the coming samples' points are still to come, so that on average it holds
// 2000 while they are taken. False when the lines did not come back.
bool layLoadedScene(TimedProgram& program, Sender& sender, int laid, int samples) {
    const int points = std::max(0, 2000 - laid - samples / 2);
    const std::size_t echoedBefore = program.negativeIdEchoes();
    for (int i = 0; i < points; ++i) {
        const benchscene::Position at = benchscene::trailPoint(i);
        sender.send(benchpackets::cursorSet(-1, at.x / 1024, at.y / 768));
        // A pause now and then, so that the socket's buffer never overflows.
        if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.send(benchpackets::accelerometer(0.05f, 0, 0));
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (program.negativeIdEchoes() - echoedBefore < std::size_t(points)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What a busy host's scheduler may add to one sample's latency, waking the program or its
// receive thread late: idle frames of a millisecond make that many frames.
const double wakeUpAllowance = 0.025;

// Cursor datagrams with ids from firstId on, 7 ms apart so that they land at every phase of the
// frame cycle, and the latency of each to its echo line; the scene's frame time beside them.
void measureLatency(TimedProgram& program, Sender& sender, int firstId, int samples, bool alternateTilt,
                    const std::string& scene) {
    // Lets the frames settle on the scene.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t firstTimedSwap = program.swapCount();
    std::vector<std::int64_t> sentAt(std::size_t(samples), -1);
    for (int i = 0; i < samples; ++i) {
        // The tilt that sizes the circles also drifts everything down; turned over every ten
        // samples it keeps the scene where it is, with circles of the same size.
        if (alternateTilt && i % 10 == 0) {
            sender.send(benchpackets::accelerometer(i % 20 == 0 ? -0.05f : 0.05f, 0, 0));
        }
        const int id = firstId + i;
        const std::string datagram =
            benchpackets::cursorSet(id, 0.1f + 0.8f * float(id % 50) / 50, 0.5f);
        sentAt[std::size_t(i)] = nowNanoseconds();
        sender.send(datagram);
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Each latency in frames of the time it was sent: the idle scene grows by a point and five
    // particles with every sample, and its frames by half again while they are taken.
    std::vector<double> latencies;
    std::vector<double> inFrames;
    // Each against what it may take: a frame and a half of its time, as a drain once a frame
    // gives, but never less than a host's late wake-up of the program or its receive thread
    // (a few milliseconds, several idle frames), so that only a stall of the program's own
    // goes over.
    std::vector<double> overAllowance;
    for (int i = 0; i < samples; ++i) {
        const std::int64_t read = program.echoReadAt(firstId + i);
        const double frameThen = program.frameSecondsAround(sentAt[std::size_t(i)]);
        if (read <= 0 || frameThen <= 0) continue;
        latencies.push_back(double(read - sentAt[std::size_t(i)]) * 1e-9);
        inFrames.push_back(latencies.back() / frameThen);
        overAllowance.push_back(latencies.back() / std::max(1.5 * frameThen, wakeUpAllowance));
    }
    const double frame = program.medianFrameSecondsFrom(firstTimedSwap);
    const std::string answered =
        std::to_string(latencies.size()) + "/" + std::to_string(samples) + " echoed";
    if (latencies.empty() || frame <= 0) {
        benchsummary::row("latency, TUIO to echo line, " + scene, "no echo", answered, "-",
                          "p99 <= 1.5 frames or 25 ms", "no");
        return;
    }
    const double p50 = percentile(latencies, 0.5);
    const double p99 = percentile(latencies, 0.99);
    const double p99InFrames = percentile(inFrames, 0.99);
    // A drain once a frame puts the median near half a frame whatever the program does, so it
    // only reports; a stalled frame or a slow drain shows in the slowest samples.
    benchsummary::row("latency p50, TUIO to echo line, " + scene, benchsummary::duration(p50),
                      "frame " + benchsummary::duration(frame), benchsummary::times(p50 / frame),
                      "report", "-");
    benchsummary::row("latency p99, TUIO to echo line, " + scene, benchsummary::duration(p99),
                      answered + ", in frames of its time", benchsummary::times(p99InFrames),
                      "report", "-");
    const double p99Allowed = percentile(overAllowance, 0.99);
    benchsummary::row("latency p99 over its allowance, " + scene, benchsummary::times(p99Allowed),
                      "1.5 frames, at least " + benchsummary::duration(wakeUpAllowance), "-",
                      "p99 <= 1x", benchsummary::yesNo(p99Allowed <= 1));
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 200;
    int starts = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--samples=", 10) == 0)
            samples = std::max(10, std::atoi(argv[i] + 10));
        if (std::strncmp(argv[i], "--starts=", 9) == 0)
            starts = std::max(1, std::atoi(argv[i] + 9));
    }
    if (!enterPrivateNetwork()) {
        std::fprintf(stderr, "latency_bench: cannot make a private network namespace here\n");
        benchsummary::row("latency, TUIO datagram to echo line", "skipped", "needs a private netns",
                          "-", "p99 <= 1.5 frames or 25 ms", "-");
        return 0;
    }
    // A handful of exits of the program should not end this process.
    signal(SIGPIPE, SIG_IGN);
    xsession::XvfbSession xvfb;

    std::vector<double> startUps;
    for (int run = 0; run < starts; ++run) {
        TimedProgram program({EMBERTRAIL_BINARY}, xvfb.display());
        const std::int64_t first = program.firstSwap(30);
        if (first > 0) startUps.push_back(double(first - program.startedAt()) * 1e-9);
    }

    TimedProgram program({EMBERTRAIL_BINARY}, xvfb.display());
    if (program.firstSwap(30) < 0) {
        benchsummary::row("latency, TUIO datagram to echo line", "no frame", "-", "-",
                          "p99 <= 1.5 frames or 25 ms", "no");
        return 1;
    }
    Sender sender;
    measureLatency(program, sender, 0, samples, false, "idle");
    if (layLoadedScene(program, sender, samples, samples)) {
        measureLatency(program, sender, samples, samples, true, "600 + 2000");
    } else {
        benchsummary::row("latency, TUIO to echo line, 600 + 2000", "no scene", "-", "-",
                          "p99 <= 1.5 frames or 25 ms", "no");
    }
    if (!startUps.empty()) {
        benchsummary::row("start-up, process start to first frame",
                          benchsummary::duration(percentile(startUps, 0.5)),
                          "median of " + std::to_string(startUps.size()), "-", "report", "-");
    }
    return 0;
}
