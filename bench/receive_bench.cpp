// The OSC receive path under a burst of loopback datagrams: how much of what a sender offers
// reaches our receiver's queue, beside a bare recvmmsg loop, oscpack's listener with no queue
// and, when it is installed, liblo's server thread. A timed run: every figure is a share of
// the same burst, measured side by side, so the machine's speed cancels out.
#include <arpa/inet.h>
#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>
#include <netinet/in.h>
#include <osc/OscPacketListener.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef EMBERTRAIL_WITH_LIBLO
#include <lo/lo.h>
#endif

#include "bench_packets.h"
#include "ofxOscReceiver.h"
#include "osc_udp.h"
#include "statistics.h"
#include "summary.h"

namespace {

using Clock = std::chrono::steady_clock;

using oscudp::freePort;
using statistics::median;

// A receiver under test: started on a port, it counts the OSC messages it has delivered.
class Receiver {
public:
    virtual ~Receiver() = default;
    virtual void start(int port) = 0;
    virtual long messages() const = 0;
    //! Stops it; messages() keeps its last count.
    virtual void stop() = 0;
};

// The ceiling: datagrams straight off the socket, 64 per system call.
class RawReceiver : public Receiver {
public:
    explicit RawReceiver(int messagesPerDatagram) : perDatagram(messagesPerDatagram) {}
    ~RawReceiver() override { stop(); }

    void start(int port) override {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(std::uint16_t(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("receive_bench: raw bind");
            std::exit(1);
        }
        thread = std::thread([this] { run(); });
    }
    long messages() const override { return datagrams.load() * perDatagram; }
    void stop() override {
        if (!thread.joinable()) return;
        stopping = true;
        thread.join();
        close(fd);
    }

private:
    void run() {
        constexpr int batch = 64;
        // As large as the receive path of the program reads.
        constexpr std::size_t size = 4098;
        std::vector<char> buffers(batch * size);
        std::vector<iovec> vectors(batch);
        std::vector<mmsghdr> headers(batch);
        std::vector<sockaddr_in> senders(batch);
        while (!stopping) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            for (int i = 0; i < batch; ++i) {
                vectors[i] = {&buffers[std::size_t(i) * size], size};
                headers[i] = {};
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
                headers[i].msg_hdr.msg_name = &senders[i];
                headers[i].msg_hdr.msg_namelen = sizeof senders[i];
            }
            const int got = recvmmsg(fd, headers.data(), batch, MSG_DONTWAIT, nullptr);
            if (got > 0) datagrams += got;
        }
    }

    int perDatagram;
    int fd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<long> datagrams{0};
};

// oscpack's own socket loop and packet listener, which parses and then drops each message.
class BareOscpackReceiver : public Receiver {
public:
    ~BareOscpackReceiver() override { stop(); }

    void start(int port) override {
        socket = std::make_unique<UdpListeningReceiveSocket>(
            IpEndpointName(IpEndpointName::ANY_ADDRESS, port), &listener);
        thread = std::thread([this] {
            socket->Run();
            listener.left = true;
        });
    }
    long messages() const override { return listener.count.load(); }
    void stop() override {
        if (!thread.joinable()) return;
        // A break sent before Run has begun is forgotten by it, so it is repeated until the
        // loop has ended.
        while (true) {
            socket->AsynchronousBreak();
            const auto until = Clock::now() + std::chrono::milliseconds(50);
            while (!listener.left && Clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (listener.left) break;
        }
        thread.join();
        socket.reset();
    }

private:
    struct CountingListener : osc::OscPacketListener {
        std::atomic<long> count{0};
        std::atomic<bool> left{false};
        void ProcessMessage(const osc::ReceivedMessage&, const IpEndpointName&) override {
            count.fetch_add(1, std::memory_order_relaxed);
        }
    };

    CountingListener listener;
    std::unique_ptr<UdpListeningReceiveSocket> socket;
    std::thread thread;
};

// Our receiver with its packet checks and its queue, emptied by a consumer every millisecond,
// about as often as a fast frame cycle drains it.
class OurReceiver : public Receiver {
public:
    ~OurReceiver() override { stop(); }

    void start(int port) override {
        receiver = std::make_unique<ofxOscReceiver>();
        receiver->setup(port);
        consumer = std::thread([this] {
            while (!stopping) {
                // As the program's update drains it: what was queued when it began.
                for (std::size_t left = receiver->getNumWaitingMessages(); left > 0; --left) {
                    ofxOscMessage taken;
                    if (!receiver->getNextMessage(&taken)) break;
                    count.fetch_add(1, std::memory_order_relaxed);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    long messages() const override { return count.load(); }
    void stop() override {
        if (!consumer.joinable()) return;
        stopping = true;
        consumer.join();
        receiver.reset();
    }

private:
    std::unique_ptr<ofxOscReceiver> receiver;
    std::thread consumer;
    std::atomic<bool> stopping{false};
    std::atomic<long> count{0};
};

#ifdef EMBERTRAIL_WITH_LIBLO
// liblo's server thread with one handler for every address, which only counts.
class LibloReceiver : public Receiver {
public:
    ~LibloReceiver() override { stop(); }

    void start(int port) override {
        server = lo_server_thread_new(std::to_string(port).c_str(), &onError);
        if (server == nullptr) std::exit(1);
        lo_server_thread_add_method(server, nullptr, nullptr, &onMessage, &count);
        lo_server_thread_start(server);
    }
    long messages() const override { return count.load(); }
    void stop() override {
        if (server == nullptr) return;
        lo_server_thread_stop(server);
        lo_server_thread_free(server);
        server = nullptr;
    }

private:
    static void onError(int number, const char* message, const char* where) {
        std::fprintf(stderr, "receive_bench: liblo error %d: %s (%s)\n", number, message,
                     where ? where : "");
    }
    static int onMessage(const char*, const char*, lo_arg**, int, lo_message, void* counter) {
        static_cast<std::atomic<long>*>(counter)->fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    lo_server_thread server = nullptr;
    std::atomic<long> count{0};
};
#endif

// A sender in a process of its own, so that it competes with the receiver for nothing but
// the loopback: count copies of datagram, at full speed or at a fixed rate. Returns the
// seconds the sending took.
double sendFromChild(int port, const std::string& datagram, long count, double perSecond) {
    int report[2];
    if (pipe(report) != 0) std::exit(1);
    const pid_t child = fork();
    if (child < 0) std::exit(1);
    if (child == 0) {
        close(report[0]);
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            _exit(1);
        }
        constexpr int batch = 64;
        iovec vector{const_cast<char*>(datagram.data()), datagram.size()};
        mmsghdr headers[batch] = {};
        for (mmsghdr& header : headers) {
            header.msg_hdr.msg_iov = &vector;
            header.msg_hdr.msg_iovlen = 1;
        }
        // At a fixed rate the datagrams go out in small groups on a 1 ms tick.
        const long perTick = perSecond > 0 ? std::max(1L, long(perSecond / 1000)) : batch;
        timespec tick;
        clock_gettime(CLOCK_MONOTONIC, &tick);
        const auto begin = Clock::now();
        long sent = 0;
        while (sent < count) {
            long group = std::min(perTick, count - sent);
            while (group > 0) {
                const int got = sendmmsg(fd, headers, unsigned(std::min<long>(group, batch)), 0);
                if (got <= 0) continue;
                group -= got;
                sent += got;
            }
            if (perSecond > 0) {
                tick.tv_nsec += 1000000;
                if (tick.tv_nsec >= 1000000000) {
                    tick.tv_nsec -= 1000000000;
                    tick.tv_sec += 1;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        if (write(report[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
        _exit(0);
    }
    close(report[1]);
    double seconds = 0;
    if (read(report[0], &seconds, sizeof seconds) != sizeof seconds) seconds = 0;
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

struct Outcome {
    double taken;    // share of the datagrams offered that were delivered
    double offered;  // datagrams per second the sender achieved
};

Outcome measure(Receiver& receiver, const std::string& datagram, int messagesPerDatagram,
                long count, double perSecond) {
    const int port = freePort();
    receiver.start(port);
    // Lets a receive thread reach its wait before the first datagram arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double seconds = sendFromChild(port, datagram, count, perSecond);
    // What the socket still holds is delivered once the sender stops: wait until the count
    // stands still.
    long last = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        const long now = receiver.messages();
        if (now == last) break;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    receiver.stop();
    const double delivered = double(receiver.messages()) / messagesPerDatagram;
    return {delivered / double(count), seconds > 0 ? double(count) / seconds : 0};
}

std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    }

    struct Datagram {
        const char* name;
        std::string bytes;
        int messages;
    };
    const Datagram datagrams[] = {
        {"accelerometer", benchPackets::accelerometer(0.1f, -0.2f, 0.98f), 1},
        {"TUIO frame", benchPackets::cursorFrame(3, 0.5f, 0.25f, 1), benchPackets::messagesPerFrame},
    };
    using Factory = std::function<std::unique_ptr<Receiver>(int)>;
    std::vector<std::pair<std::string, Factory>> kinds = {
        {"raw", [](int perDatagram) { return std::make_unique<RawReceiver>(perDatagram); }},
        {"oscpack", [](int) { return std::make_unique<BareOscpackReceiver>(); }},
        {"ours", [](int) { return std::make_unique<OurReceiver>(); }},
    };
#ifdef EMBERTRAIL_WITH_LIBLO
    kinds.push_back({"liblo", [](int) { return std::make_unique<LibloReceiver>(); }});
#endif

    const long burst = 200000;
    const double sustainedRate = 50000;
    const long sustained = 50000;
    // taken[datagram][kind], one value per round, for the burst and for the sustained rate.
    std::map<std::string, std::map<std::string, std::vector<double>>> burstTaken, steadyTaken;
    std::map<std::string, std::vector<double>> offeredRate;
    for (int round = 0; round < rounds; ++round) {
        for (const Datagram& datagram : datagrams) {
            for (const auto& [kind, make] : kinds) {
                if (!only.empty() && only != kind) continue;
                auto receiver = make(datagram.messages);
                const Outcome full = measure(*receiver, datagram.bytes, datagram.messages, burst, 0);
                burstTaken[datagram.name][kind].push_back(full.taken);
                offeredRate[datagram.name].push_back(full.offered);
                auto paced = make(datagram.messages);
                const Outcome steady = measure(*paced, datagram.bytes, datagram.messages, sustained,
                                               sustainedRate);
                steadyTaken[datagram.name][kind].push_back(steady.taken);
                std::printf("round %d %-13s %-8s full rate: %6s of %.0fk/s offered; 50k/s: %6s\n",
                            round + 1, datagram.name, kind.c_str(), percent(full.taken).c_str(),
                            full.offered / 1e3, percent(steady.taken).c_str());
                std::fflush(stdout);
            }
        }
    }

    for (const Datagram& datagram : datagrams) {
        const std::string name = datagram.name;
        auto& taken = burstTaken[name];
        const double ours = median(taken["ours"]);
        const double raw = median(taken["raw"]);
        const double oscpack = median(taken["oscpack"]);
        const std::string offered =
            benchSummary::figure(median(offeredRate[name]) / 1e3, "k/s offered");
        benchSummary::row("receive " + name + ", raw recvmmsg (ceiling)", percent(raw), offered,
                          "-", "report", "-");
        benchSummary::row("receive " + name + ", ours vs bare oscpack", percent(ours),
                          "oscpack " + percent(oscpack), benchSummary::times(ours / oscpack),
                          ">= 0.9x", benchSummary::yesNo(ours >= 0.9 * oscpack));
        if (taken.count("liblo")) {
            const double liblo = median(taken["liblo"]);
            benchSummary::row("receive " + name + ", ours vs liblo", percent(ours),
                              "liblo " + percent(liblo), benchSummary::times(ours / liblo),
                              ">= 1.4x", benchSummary::yesNo(ours >= 1.4 * liblo));
        } else {
            benchSummary::row("receive " + name + ", ours vs liblo", percent(ours),
                              "liblo not installed", "-", ">= 1.4x", "-");
        }
        auto& steady = steadyTaken[name];
        const double oursSteady = median(steady["ours"]);
        const double rawSteady = median(steady["raw"]);
        benchSummary::row("receive " + name + " at 50k/s, loss", percent(1 - oursSteady),
                          "raw " + percent(1 - rawSteady), "-", "no more than raw",
                          benchSummary::yesNo(oursSteady >= rawSteady));
    }
    return 0;
}
