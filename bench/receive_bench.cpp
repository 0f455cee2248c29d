// The OSC receive path driven to saturation: several loopback senders offer more datagrams than
// any receiver here can take, and each receiver's figure is the datagrams a second it delivers
// then. Beside ours, with its checks and its queue, run a bare recvmmsg loop (the kernel's
// ceiling), a blocking recvfrom loop, oscpack's own listener with no queue and, when it is
// installed, liblo's server thread. Then the loss at a paced 50 k/s, a rate a user may meet,
// against the raw loop on a socket with the same receive buffer: that one is the goal, the rest
// report. Beside it, the paced rate at which ours and the raw loop first lose more than 0.1 %:
// what headroom each receive path has over that rate.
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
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

// The receive buffer ours asks for (ofxOscReceiveBufferBytes), written out rather than read
// from there, so that a loss compares the receive paths and not the buffers in front of them,
// and a smaller buffer in ours shows.
constexpr int referenceBufferBytes = 4 << 20;

int boundSocket(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int bufferBytes = referenceBufferBytes;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(port));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("receive_bench: bind");
        std::exit(1);
    }
    return fd;
}

// As large as the program's receive path reads.
constexpr std::size_t datagramBuffer = 4098;

// A receiver under test: started on a port, it counts the OSC messages it has delivered.
class Receiver {
public:
    virtual ~Receiver() = default;
    virtual void start(int port) = 0;
    virtual long messages() const = 0;
    //! Stops it; messages() keeps its last count.
    virtual void stop() = 0;
};

// Datagrams straight off the socket, parsed by nothing: 64 a system call, the kernel's
// ceiling; or one a blocking call, waiting in the call itself, the plainest loop a receiver can
// have and what any select-then-read loop pays at least.
class SocketReceiver : public Receiver {
public:
    enum class Reads { batched, oneByOne };
    SocketReceiver(int messagesPerDatagram, Reads reads)
        : perDatagram(messagesPerDatagram), reads(reads) {}
    ~SocketReceiver() override { stop(); }

    void start(int port) override {
        fd = boundSocket(port);
        // A blocking wait gives up now and then, so that a stop is seen.
        const timeval patience{0, 20000};
        if (reads == Reads::oneByOne) {
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        }
        thread = std::thread([this] { reads == Reads::batched ? readBatches() : readEach(); });
    }
    long messages() const override { return datagrams.load() * perDatagram; }
    void stop() override {
        if (!thread.joinable()) return;
        stopping = true;
        thread.join();
        close(fd);
    }

private:
    void readBatches() {
        constexpr int batch = 64;
        std::vector<char> buffers(batch * datagramBuffer);
        std::vector<iovec> vectors(batch);
        std::vector<mmsghdr> headers(batch);
        std::vector<sockaddr_in> senders(batch);
        while (!stopping) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            for (int i = 0; i < batch; ++i) {
                vectors[i] = {&buffers[std::size_t(i) * datagramBuffer], datagramBuffer};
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
    void readEach() {
        std::vector<char> buffer(datagramBuffer);
        while (!stopping) {
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            if (recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender),
                         &length) > 0) {
                datagrams.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }

    int perDatagram;
    Reads reads;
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

// What the senders do: threads each sending copies of one datagram at full speed for seconds,
// or each sending count of them at a fixed rate.
struct Offer {
    int threads;
    double seconds;    // full speed, for this long
    long count;        // paced: this many from each thread
    double perSecond;  // paced: each thread at this rate; 0 for full speed
};

// One sender thread of the child: returns how many datagrams it sent.
long sendDatagrams(int port, const std::string& datagram, const Offer& offer) {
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
    long sent = 0;
    if (offer.perSecond <= 0) {
        const auto until = Clock::now() + std::chrono::duration<double>(offer.seconds);
        while (Clock::now() < until) {
            const int got = sendmmsg(fd, headers, batch, 0);
            if (got > 0) sent += got;
        }
    } else {
        // Small groups on a 1 ms tick.
        const long perTick = std::max(1L, long(offer.perSecond / 1000));
        timespec tick;
        clock_gettime(CLOCK_MONOTONIC, &tick);
        while (sent < offer.count) {
            long group = std::min(perTick, offer.count - sent);
            while (group > 0) {
                const int got = sendmmsg(fd, headers, unsigned(std::min<long>(group, batch)), 0);
                if (got <= 0) continue;
                group -= got;
                sent += got;
            }
            tick.tv_nsec += 1000000;
            if (tick.tv_nsec >= 1000000000) {
                tick.tv_nsec -= 1000000000;
                tick.tv_sec += 1;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
        }
    }
    close(fd);
    return sent;
}

// The senders run in a process of their own, so that they share nothing with the receiver but
// the loopback and the processor. Returns the child, whose pipe reports the datagrams sent and
// the seconds it took.
struct Sending {
    pid_t child;
    int report;
};

Sending startSending(int port, const std::string& datagram, const Offer& offer) {
    int report[2];
    if (pipe(report) != 0) std::exit(1);
    const pid_t child = fork();
    if (child < 0) std::exit(1);
    if (child == 0) {
        close(report[0]);
        const auto begin = Clock::now();
        std::vector<long> sent(std::size_t(offer.threads), 0);
        std::vector<std::thread> senders;
        for (int i = 0; i < offer.threads; ++i) {
            senders.emplace_back(
                [&, i] { sent[std::size_t(i)] = sendDatagrams(port, datagram, offer); });
        }
        for (std::thread& sender : senders) sender.join();
        const double figures[2] = {double(std::accumulate(sent.begin(), sent.end(), 0L)),
                                   std::chrono::duration<double>(Clock::now() - begin).count()};
        if (write(report[1], figures, sizeof figures) != sizeof figures) _exit(1);
        _exit(0);
    }
    close(report[1]);
    return {child, report[0]};
}

//! The datagrams sent and the seconds it took.
std::pair<double, double> finishSending(const Sending& sending) {
    double figures[2] = {0, 0};
    if (read(sending.report, figures, sizeof figures) != sizeof figures) figures[0] = 0;
    close(sending.report);
    int status = 0;
    waitpid(sending.child, &status, 0);
    return {figures[0], figures[1]};
}

using Factory = std::function<std::unique_ptr<Receiver>(int)>;

// Lets a receive thread reach its wait before the first datagram arrives.
const auto settle = std::chrono::milliseconds(30);

// Datagrams a second that the receiver delivered while threads senders flooded it, counted
// over a window that starts once the socket's buffer has filled.
double deliveredUnderFlood(const Factory& make, const std::string& datagram, int perDatagram,
                           int threads) {
    const auto warmUp = std::chrono::milliseconds(100);
    const auto window = std::chrono::milliseconds(400);
    const auto receiver = make(perDatagram);
    const int port = freePort();
    receiver->start(port);
    std::this_thread::sleep_for(settle);
    const double seconds = std::chrono::duration<double>(warmUp + window).count() + 0.05;
    const Sending sending = startSending(port, datagram, {threads, seconds, 0, 0});
    std::this_thread::sleep_for(warmUp);
    const long before = receiver->messages();
    const auto from = Clock::now();
    std::this_thread::sleep_for(window);
    const long after = receiver->messages();
    const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
    finishSending(sending);
    receiver->stop();
    return double(after - before) / perDatagram / elapsed;
}

// The most sender threads a test may start: never so many that the receiver has no processor
// of its own.
int mostSenderThreads() {
    const int processors = int(std::thread::hardware_concurrency());
    return std::max(1, std::min(8, processors - 2));
}

struct Saturation {
    double perSecond;
    int threads;
};

// The most a receiver delivers from 1, 2, 4 ... senders, up to as many as leave it a processor
// of its own. Every count is tried: one 400 ms window can fall on a slow moment of the host, and
// stopping at the first doubling that seemed to gain nothing took half the figure in some rounds.
Saturation saturate(const Factory& make, const std::string& datagram, int perDatagram) {
    const int mostThreads = mostSenderThreads();
    Saturation best{0, 0};
    for (int threads = 1; threads <= mostThreads; threads *= 2) {
        const double rate = deliveredUnderFlood(make, datagram, perDatagram, threads);
        if (rate > best.perSecond) best = {rate, threads};
    }
    return best;
}

struct Paced {
    double delivered;  // the share of the datagrams sent that the receiver delivered
    double offered;    // datagrams a second the senders kept to
};

// count datagrams at perSecond, from as many sender threads as it takes for each to keep to its
// share of the pace, and what the receiver delivered of them.
Paced deliveredWhenPaced(const Factory& make, const std::string& datagram, int perDatagram,
                         long count, double perSecond) {
    // One thread keeps to 100 k/s on a quiet machine, and falls behind at less on a busy one.
    const int threads = std::min(mostSenderThreads(), int(std::ceil(perSecond / 50e3)));
    const long perThread = count / threads;
    const auto receiver = make(perDatagram);
    const int port = freePort();
    receiver->start(port);
    std::this_thread::sleep_for(settle);
    const auto [sent, seconds] =
        finishSending(startSending(port, datagram, {threads, 0, perThread, perSecond / threads}));
    // What the socket still holds is delivered once the senders stop: wait until the count
    // stands still.
    long last = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        const long now = receiver->messages();
        if (now == last) break;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    receiver->stop();
    if (sent <= 0 || seconds <= 0) return {0, 0};
    return {double(receiver->messages()) / perDatagram / sent, sent / seconds};
}

// Where a receiver first loses more than lossLimit of a paced offer; each rate the one the
// senders kept to.
struct Headroom {
    double lastHeld;    // the highest rate tried at which it lost no more; 0 if none
    double firstLost;   // the lowest rate tried at which it lost more; 0 if none
    double sendersTop;  // the rate the senders fell short of the pace at; 0 if they never did
};

const double lossLimit = 0.001;

// Doubles a second's paced offer from 50 k/s until more than lossLimit is lost, then halves the
// interval between the last rate that held and the first that lost three times: the rate is
// found to an eighth of the last one that held. It stops where the senders fall a tenth short
// of the pace, since the receiver is then no longer what sets the figure.
Headroom firstLossyRate(const Factory& make, const std::string& datagram, int perDatagram) {
    Headroom found{0, 0, 0};
    // The loss at the pace asked for, or -1 where the senders fell short of it.
    double offered = 0;
    const auto lossAt = [&](double perSecond) {
        const Paced paced =
            deliveredWhenPaced(make, datagram, perDatagram, long(perSecond), perSecond);
        offered = paced.offered;
        if (paced.offered < 0.9 * perSecond) {
            found.sendersTop = paced.offered;
            return -1.0;
        }
        return 1 - paced.delivered;
    };
    double held = 0;
    double lost = 0;
    for (double perSecond = 50e3; perSecond <= 6.4e6; perSecond *= 2) {
        const double loss = lossAt(perSecond);
        if (loss < 0) return found;
        if (loss > lossLimit) {
            lost = perSecond;
            found.firstLost = offered;
            break;
        }
        held = perSecond;
        found.lastHeld = offered;
    }
    if (lost == 0) return found;
    for (int halving = 0; halving < 3 && held > 0; ++halving) {
        const double between = (held + lost) / 2;
        const double loss = lossAt(between);
        if (loss < 0) break;
        if (loss > lossLimit) {
            lost = between;
            found.firstLost = offered;
        } else {
            held = between;
            found.lastHeld = offered;
        }
    }
    return found;
}

std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100);
    return text;
}

std::string rate(double perSecond) { return benchsummary::figure(perSecond / 1e3, "k/s"); }

// The median of the first rates that lost, over the rounds where one was found; 0 if none was.
double medianFirstLost(const std::vector<Headroom>& rounds) {
    std::vector<double> rates;
    for (const Headroom& found : rounds) {
        if (found.firstLost > 0) rates.push_back(found.firstLost);
    }
    return rates.size() == rounds.size() ? median(rates) : 0;
}

// "412 k/s", or, where the senders could not pace fast enough for it to lose, "> 800 k/s".
std::string losesFrom(const std::vector<Headroom>& rounds) {
    const double lost = medianFirstLost(rounds);
    if (lost > 0) return rate(lost);
    double held = 0;
    for (const Headroom& found : rounds) held = std::max(held, found.lastHeld);
    return "> " + rate(held);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    // The step search takes a dozen seconds' offers per receiver, so it runs in fewer rounds.
    int searchRounds = 2;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
        if (std::strncmp(argv[i], "--search-rounds=", 16) == 0)
            searchRounds = std::max(0, std::atoi(argv[i] + 16));
    }

    struct Datagram {
        const char* name;
        std::string bytes;
        int messages;
    };
    const Datagram datagrams[] = {
        {"accelerometer", benchpackets::accelerometer(0.1f, -0.2f, 0.98f), 1},
        {"TUIO frame", benchpackets::cursorFrame(3, 0.5f, 0.25f, 1),
         benchpackets::messagesPerFrame},
    };
    std::vector<std::pair<std::string, Factory>> kinds = {
        {"raw",
         [](int perDatagram) {
             return std::make_unique<SocketReceiver>(perDatagram, SocketReceiver::Reads::batched);
         }},
        {"recvfrom",
         [](int perDatagram) {
             return std::make_unique<SocketReceiver>(perDatagram, SocketReceiver::Reads::oneByOne);
         }},
        {"oscpack", [](int) { return std::make_unique<BareOscpackReceiver>(); }},
        {"ours", [](int) { return std::make_unique<OurReceiver>(); }},
    };
#ifdef EMBERTRAIL_WITH_LIBLO
    kinds.push_back({"liblo", [](int) { return std::make_unique<LibloReceiver>(); }});
#endif

    const double pacedRate = 50000;
    const long paced = 50000;
    // [datagram][kind], one value per round: datagrams a second at saturation, and the share
    // delivered at the paced rate. Kinds take turns within each round, so that a change in the
    // machine's load falls on all of them alike.
    std::map<std::string, std::map<std::string, std::vector<double>>> saturated, pacedTaken;
    std::map<std::string, std::map<std::string, std::vector<Headroom>>> headroom;
    for (int round = 0; round < rounds; ++round) {
        for (const Datagram& datagram : datagrams) {
            for (const auto& [kind, make] : kinds) {
                if (!only.empty() && only != kind) continue;
                const Saturation most = saturate(make, datagram.bytes, datagram.messages);
                saturated[datagram.name][kind].push_back(most.perSecond);
                const double share =
                    deliveredWhenPaced(make, datagram.bytes, datagram.messages, paced, pacedRate)
                        .delivered;
                pacedTaken[datagram.name][kind].push_back(share);
                std::printf("round %d %-13s %-8s saturated: %9s with %d senders; 50k/s: %6s\n",
                            round + 1, datagram.name, kind.c_str(), rate(most.perSecond).c_str(),
                            most.threads, percent(share).c_str());
                std::fflush(stdout);
                if (round >= searchRounds || (kind != "ours" && kind != "raw")) continue;
                const Headroom found = firstLossyRate(make, datagram.bytes, datagram.messages);
                headroom[datagram.name][kind].push_back(found);
                std::printf("round %d %-13s %-8s held at %9s, lost more than 0.1%% at %9s%s\n",
                            round + 1, datagram.name, kind.c_str(), rate(found.lastHeld).c_str(),
                            rate(found.firstLost).c_str(),
                            found.sendersTop > 0
                                ? (", senders kept no more than " + rate(found.sendersTop)).c_str()
                                : "");
                std::fflush(stdout);
            }
        }
    }

    for (const Datagram& datagram : datagrams) {
        const std::string name = datagram.name;
        auto& most = saturated[name];
        const double raw = median(most["raw"]);
        const double ours = median(most["ours"]);
        const double oscpack = median(most["oscpack"]);
        const std::string prefix = "receive " + name + " saturated, ";
        benchsummary::row(prefix + "raw recvmmsg", rate(raw), "-", "-", "report", "-");
        const std::pair<const char*, const char*> againstRaw[] = {
            {"recvfrom", "blocking recvfrom"}, {"oscpack", "bare oscpack"}, {"ours", "ours"}};
        for (const auto& [kind, label] : againstRaw) {
            const double figure = median(most[kind]);
            benchsummary::row(prefix + label, rate(figure), "raw " + rate(raw),
                              benchsummary::times(figure / raw), "report", "-");
        }
        // Ours queues every message as a value the main thread owns; bare oscpack hands each
        // to a callback and keeps nothing, and still ours must keep up with it.
        benchsummary::row(prefix + "ours vs oscpack", rate(ours), "oscpack " + rate(oscpack),
                          benchsummary::times(ours / oscpack), ">= 1x",
                          benchsummary::yesNo(ours >= oscpack));
        if (most.count("liblo")) {
            const double liblo = median(most["liblo"]);
            benchsummary::row(prefix + "ours vs liblo", rate(ours), "liblo " + rate(liblo),
                              benchsummary::times(ours / liblo), "report", "-");
        } else {
            benchsummary::row(prefix + "ours vs liblo", rate(ours), "liblo not installed", "-",
                              "report", "-");
        }
        auto& steady = pacedTaken[name];
        const double oursSteady = median(steady["ours"]);
        const double rawSteady = median(steady["raw"]);
        benchsummary::row("receive " + name + " at 50k/s, loss", percent(1 - oursSteady),
                          "raw, same buffer " + percent(1 - rawSteady), "-", "no more than raw",
                          benchsummary::yesNo(oursSteady >= rawSteady));
        if (headroom[name].count("ours") && headroom[name].count("raw")) {
            const std::string oursFrom = losesFrom(headroom[name]["ours"]);
            const std::string rawFrom = losesFrom(headroom[name]["raw"]);
            const double oursRate = medianFirstLost(headroom[name]["ours"]);
            const double rawRate = medianFirstLost(headroom[name]["raw"]);
            benchsummary::row(
                "receive " + name + ", first rate losing >0.1%", oursFrom, "raw " + rawFrom,
                oursRate > 0 && rawRate > 0 ? benchsummary::times(oursRate / rawRate) : "-",
                "report", "-");
        }
    }
    return 0;
}
