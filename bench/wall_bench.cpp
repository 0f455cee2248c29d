// A wall of screens sharing one tracker's stream: how long a datagram sent to the group takes
// to reach every screen (sent to its echo line read on the last of them), and whether any
// screen lost one, at a tracker's rate (60 bundles a second of three cursors) and at 10 000
// datagrams a second. Against the same stream sent to one screen's own address.
//
// Three real programs, each in a network namespace of its own on an Xvfb of its own, joined by
// veth pairs to one bridge in the sender's namespace, as hosts on one network; each with
// --max-trail 2000, as the user unit starts it, so that the trail the stream lays does not
// slow the frames it is measured against. Needs root, for the namespaces.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network_namespaces.h"
#include "osc_packets.h"
#include "probe.h"
#include "shell_run.h"
#include "statistics.h"
#include "summary.h"
#include "timed_program.h"
#include "xsession.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string group = "239.255.0.17";
const int screenCount = 3;

// The probe's clock, which the swap times are on.
using xsession::nowNanoseconds;

// One screen: the real program in its namespace on an X server there, its echo lines timed as
// they are read.
class Screen {
public:
    Screen(const netns::Namespace& host, const std::vector<std::string>& options)
        : session(host.exec({})),
          errorPath("/tmp/embertrail-wall-bench-" + std::to_string(getpid()) + "-" +
                    std::to_string(++made) + ".err"),
          program(commandIn(host, options), session.display(), errorPath) {}
    ~Screen() { std::remove(errorPath.c_str()); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool listening() const { return session.waitForPixel(512, 384, xsession::orange, 30); }
    //! When the echo line of cursor id was read, or -1 while it has not been.
    std::int64_t echoedAt(int id) { return program.echoReadAt(id); }
    std::string standardError() const { return shellrun::slurp(errorPath); }
    //! The median time between the swaps from nanoseconds since on.
    double medianFrameSeconds(std::int64_t since) { return program.medianFrameSecondsSince(since); }

private:
    static std::vector<std::string> commandIn(const netns::Namespace& host,
                                              const std::vector<std::string>& options) {
        std::vector<std::string> command{EMBERTRAIL_BINARY, "--max-trail", "2000"};
        command.insert(command.end(), options.begin(), options.end());
        return host.exec(command);
    }

    static inline int made = 0;
    xsession::XvfbSession session;
    std::string errorPath;
    TimedProgram program;
};

// A UDP socket in the tracker's namespace, connected to the group or to one screen.
class Tracker {
public:
    Tracker(const netns::Namespace& hub, const std::string& to) {
        hub.runInside([&] { fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(12345);
        inet_pton(AF_INET, to.c_str(), &address.sin_addr);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot send to " + to);
        }
    }
    ~Tracker() { close(fd); }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    void send(const std::string& datagram) const {
        if (::send(fd, datagram.data(), datagram.size(), 0) < 0) std::perror("wall_bench: send");
    }

private:
    int fd = -1;
};

// A socket beside a screen's, on its port in its namespace and joined to the group: when each
// datagram reached that host, before the program's frame takes it.
class HostWatch {
public:
    explicit HostWatch(const netns::Namespace& host) {
        host.runInside([&] {
            fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            const int bufferBytes = 4 << 20;
            // Bound as a screen of the group binds, the group's address with the port shared
            // among one user's sockets, so that it sits beside the screen's.
            setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(12345);
            inet_pton(AF_INET, group.c_str(), &local.sin_addr);
            ip_mreq membership{};
            membership.imr_multiaddr = local.sin_addr;
            if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) !=
                    0) {
                throw std::runtime_error("cannot watch the group in " + host.name());
            }
        });
        reader = std::thread([this] {
            char datagram[4096];
            while (!stopped) {
                pollfd waiting{fd, POLLIN, 0};
                if (poll(&waiting, 1, 50) != 1) continue;
                if (recv(fd, datagram, sizeof datagram, 0) < 0) continue;
                const std::int64_t at = nowNanoseconds();
                std::lock_guard<std::mutex> lock(mutex);
                arrivals.push_back(at);
            }
        });
    }
    ~HostWatch() {
        stopped = true;
        reader.join();
        close(fd);
    }
    HostWatch(const HostWatch&) = delete;
    HostWatch& operator=(const HostWatch&) = delete;

    //! When each datagram came, in the order they came.
    std::vector<std::int64_t> arrived() {
        std::lock_guard<std::mutex> lock(mutex);
        return arrivals;
    }

private:
    int fd = -1;
    std::atomic<bool> stopped{false};
    std::thread reader;
    std::mutex mutex;
    std::vector<std::int64_t> arrivals;
};

struct Stream {
    const char* name;
    double datagramsPerSecond;
    int datagrams;
    // Cursors a datagram carries: a tracker's bundle of three, or one bare "set".
    int cursors;
};

// A tracker's frame of three cursors one above the other: alive, three sets, fseq.
std::string trackerFrame(int firstId, float x, int frame) {
    using namespace oscpackets;
    const std::string alive = message(
        "/tuio/2Dcur", "siii", str("alive") + i32(firstId) + i32(firstId + 1) + i32(firstId + 2));
    return bundle({alive, tuioSet(firstId, x, 0.3f), tuioSet(firstId + 1, x, 0.5f),
                   tuioSet(firstId + 2, x, 0.7f),
                   message("/tuio/2Dcur", "si", str("fseq") + i32(frame))});
}

struct Figures {
    double p50 = -1;
    double p99 = -1;
    double worst = -1;
    std::vector<int> lost;
    // The slowest screen's median frame while the stream came.
    double frame = -1;
    // From the send until the datagram reached the last host, when hosts were watched.
    double hostsP50 = -1;
    double hostsP99 = -1;
    int hostsMissed = 0;
};

// When each datagram had reached every watched host. Over one bridge datagrams keep their
// order, so the k-th to arrive is the k-th sent.
void timeHosts(std::vector<std::unique_ptr<HostWatch>>& hosts,
               const std::vector<std::int64_t>& sentAt, Figures& figures) {
    std::vector<std::vector<std::int64_t>> arrivals;
    for (const auto& host : hosts) {
        arrivals.push_back(host->arrived());
        figures.hostsMissed += int(sentAt.size()) - int(arrivals.back().size());
    }
    std::vector<double> reachedHosts;
    for (std::size_t k = 0; k < sentAt.size(); ++k) {
        std::int64_t last = 0;
        bool everywhere = true;
        for (const auto& times : arrivals) {
            if (k >= times.size()) {
                everywhere = false;
            } else {
                last = std::max(last, times[k]);
            }
        }
        if (everywhere) reachedHosts.push_back(double(last - sentAt[k]) * 1e-9);
    }
    figures.hostsP50 = statistics::percentile(reachedHosts, 0.5);
    figures.hostsP99 = statistics::percentile(reachedHosts, 0.99);
}

// Sends the stream, its cursor ids from firstId on, and reads when each datagram's cursors
// were echoed on every screen.
Figures measure(std::vector<std::unique_ptr<Screen>>& screens, const Tracker& tracker,
                const Stream& stream, int firstId,
                std::vector<std::unique_ptr<HostWatch>>* hosts = nullptr) {
    std::vector<std::int64_t> sentAt(std::size_t(stream.datagrams));
    const std::int64_t began = nowNanoseconds();
    const auto start = Clock::now();
    for (int k = 0; k < stream.datagrams; ++k) {
        const auto due =
            start + std::chrono::nanoseconds(std::int64_t(1e9 * k / stream.datagramsPerSecond));
        // Paced on the clock, to the microsecond: a sleep would bunch them.
        while (Clock::now() < due) {
        }
        const int id = firstId + k * stream.cursors;
        const float x = 0.05f + 0.9f * float(k % 90) / 90;
        const std::string datagram =
            stream.cursors == 1 ? oscpackets::tuioSet(id, x, 0.5f) : trackerFrame(id, x, k);
        sentAt[std::size_t(k)] = nowNanoseconds();
        tracker.send(datagram);
    }
    // What has not come within three seconds of the last send is lost.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    Figures figures;
    figures.lost.assign(screens.size(), 0);
    std::vector<double> reachedAll;
    for (int k = 0; k < stream.datagrams; ++k) {
        std::int64_t last = 0;
        bool everywhere = true;
        for (std::size_t s = 0; s < screens.size(); ++s) {
            std::int64_t arrived = 0;
            for (int c = 0; c < stream.cursors; ++c) {
                const std::int64_t at = screens[s]->echoedAt(firstId + k * stream.cursors + c);
                if (at < 0) {
                    arrived = -1;
                    break;
                }
                arrived = std::max(arrived, at);
            }
            if (arrived < 0) {
                ++figures.lost[s];
                everywhere = false;
            } else {
                last = std::max(last, arrived);
            }
        }
        if (everywhere) reachedAll.push_back(double(last - sentAt[std::size_t(k)]) * 1e-9);
    }
    for (const auto& screen : screens) {
        figures.frame = std::max(figures.frame, screen->medianFrameSeconds(began));
    }
    if (hosts != nullptr) timeHosts(*hosts, sentAt, figures);
    figures.p50 = statistics::percentile(reachedAll, 0.5);
    figures.p99 = statistics::percentile(reachedAll, 0.99);
    figures.worst = statistics::percentile(reachedAll, 1.0);
    return figures;
}

std::string lostText(const Figures& figures, int sent) {
    std::string text;
    for (const int lost : figures.lost) {
        text += (text.empty() ? "" : "/") + std::to_string(lost);
    }
    return text + " of " + std::to_string(sent);
}

}  // namespace

int main() {
    const std::string why = netns::whyUnavailable();
    if (!why.empty()) {
        std::printf("wall_bench: not run: %s\n", why.c_str());
        benchsummary::row("wall: datagram to every screen", "not run", "-", "-", "-", "-");
        return 0;
    }
    const Stream streams[] = {{"tracker, 60 bundles/s of 3", 60, 600, 3},
                              {"flood, 10000 datagrams/s", 10000, 20000, 1}};
    int nextId = 0;
    for (const Stream& stream : streams) {
        // The wall: three screens, two halves and the whole, on the group.
        Figures wall;
        Figures alone;
        std::string errors;
        {
            netns::Bridge network(screenCount);
            std::vector<std::unique_ptr<Screen>> screens;
            const char* regions[screenCount] = {"0,0,0.5,1", "0.5,0,1,1", "0,0,1,1"};
            for (int i = 0; i < screenCount; ++i) {
                screens.push_back(std::make_unique<Screen>(
                    network.member(i),
                    std::vector<std::string>{"--multicast", group, "--region", regions[i]}));
            }
            for (const auto& screen : screens) {
                if (!screen->listening()) {
                    std::printf("wall_bench: a screen did not start: %s\n",
                                screen->standardError().c_str());
                    return 1;
                }
            }
            std::vector<std::unique_ptr<HostWatch>> hosts;
            for (int i = 0; i < screenCount; ++i) {
                hosts.push_back(std::make_unique<HostWatch>(network.member(i)));
            }
            const Tracker tracker(network.hub(), group);
            wall = measure(screens, tracker, stream, nextId, &hosts);
            nextId += stream.datagrams * stream.cursors;
            for (const auto& screen : screens) errors += screen->standardError();
        }
        // The reference: the same stream to one screen's own address over the same bridge.
        {
            netns::Bridge network(1);
            std::vector<std::unique_ptr<Screen>> screens;
            screens.push_back(
                std::make_unique<Screen>(network.member(0), std::vector<std::string>{}));
            if (!screens[0]->listening()) return 1;
            const Tracker tracker(network.hub(), "10.200.0.10");
            alone = measure(screens, tracker, stream, nextId);
            nextId += stream.datagrams * stream.cursors;
            errors += screens[0]->standardError();
        }
        std::printf(
            "\n%s: to every one of %d screens p50 %s, p99 %s, worst %s; lost on each %s;"
            " frame %s\n",
            stream.name, screenCount, benchsummary::duration(wall.p50).c_str(),
            benchsummary::duration(wall.p99).c_str(), benchsummary::duration(wall.worst).c_str(),
            lostText(wall, stream.datagrams).c_str(), benchsummary::duration(wall.frame).c_str());
        std::printf("    to every host's socket: p50 %s, p99 %s; missed %d\n",
                    benchsummary::duration(wall.hostsP50).c_str(),
                    benchsummary::duration(wall.hostsP99).c_str(), wall.hostsMissed);
        std::printf(
            "    to one screen's address: p50 %s, p99 %s, worst %s; lost %s; frame %s\n",
            benchsummary::duration(alone.p50).c_str(), benchsummary::duration(alone.p99).c_str(),
            benchsummary::duration(alone.worst).c_str(), lostText(alone, stream.datagrams).c_str(),
            benchsummary::duration(alone.frame).c_str());
        if (!errors.empty()) std::printf("    their standard error:\n%s", errors.c_str());
        const std::string name = std::string("wall: ") + stream.name;
        benchsummary::row(name + ", p50 to all", benchsummary::duration(wall.p50),
                          benchsummary::duration(alone.p50) + " to one",
                          benchsummary::times(wall.p50 / alone.p50), "-", "-");
        benchsummary::row(name + ", p99 to all", benchsummary::duration(wall.p99),
                          benchsummary::duration(alone.p99) + " to one",
                          benchsummary::times(wall.p99 / alone.p99), "-", "-");
        benchsummary::row(name + ", to every host", benchsummary::duration(wall.hostsP50),
                          "p99 " + benchsummary::duration(wall.hostsP99), "-", "-", "-");
        benchsummary::row(name + ", lost", lostText(wall, stream.datagrams),
                          lostText(alone, stream.datagrams), "-", "-", "-");
    }
    return 0;
}
