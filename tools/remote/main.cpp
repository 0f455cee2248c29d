// embertrail-remote: sends TUIO cursors and accelerometer tilts to embertrail over UDP.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "commandLine.h"
#include "gesture.h"
#include "oscPackets.h"
#include "replay.h"

namespace {

using Clock = std::chrono::steady_clock;

// oscpack's own lookup gives 0.0.0.0 for a name it cannot find, which would go out silently.
sockaddr_in endpointOf(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || found == nullptr) {
        throw std::runtime_error("cannot find the host " + host + ": " + gai_strerror(status));
    }
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

// A UDP socket connected to the target. Not oscpack's transmit socket, which keeps its
// descriptor to itself: a datagram to a multicast group leaves with the TTL set on it.
class Sender {
public:
    Sender(const sockaddr_in& target, int ttl, const std::string& where) {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error(std::string("no UDP socket: ") + std::strerror(errno));
        const int hops = ttl;
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
            const std::string reason = std::strerror(errno);
            close(fd);
            throw std::runtime_error("cannot send to " + where + ": " + reason);
        }
    }
    ~Sender() { close(fd); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    //! Sends the packet as one datagram. As oscpack's socket did, the result is let pass: a
    //! datagram nobody took is no failure of a remote control.
    void send(const remote::Packet& packet) const {
        (void)::send(fd, packet.data(), packet.size(), 0);
    }

private:
    int fd = -1;
};

std::string sourceName() {
    char host[256] = "localhost";
    gethostname(host, sizeof host - 1);
    return std::string("embertrail-remote@") + host;
}

void send(const Sender& socket, const remote::Packet& packet) { socket.send(packet); }

Clock::duration secondsAsDuration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int run(const remote::Command& command) {
    const std::string where = command.host + ":" + std::to_string(command.port);
    const Sender socket(endpointOf(command.host, command.port), command.ttl, where);
    // A TUIO client drops the frames of a second run that start again at 1.
    remote::TuioFrames tuio(sourceName(), remote::frameNumberFromClock());

    switch (command.kind) {
        case remote::Command::Kind::help:
        case remote::Command::Kind::version:
            break;
        case remote::Command::Kind::gesture: {
            const auto cursors =
                remote::stroke(command.shape, command.seconds, command.fps, command.id);
            // Frames keep to the clock rather than to the sleeps, so a slow frame does not
            // stretch the stroke.
            const auto start = Clock::now();
            for (std::size_t k = 0; k < cursors.size(); ++k) {
                std::this_thread::sleep_until(start + secondsAsDuration(k / command.fps));
                send(socket, tuio.next({cursors[k]}));
            }
            send(socket, tuio.next({}));
            std::cout << "embertrail-remote: sent " << cursors.size() << " frames of a stroke to "
                      << where << std::endl;
            break;
        }
        case remote::Command::Kind::cursor: {
            remote::Cursor cursor;
            cursor.id = command.id;
            cursor.x = command.x;
            cursor.y = command.y;
            send(socket, tuio.next({cursor}));
            send(socket, tuio.next({}));
            std::cout << "embertrail-remote: sent a touch at " << command.x << " " << command.y
                      << " to " << where << std::endl;
            break;
        }
        case remote::Command::Kind::tilt:
            send(socket, remote::accelerometerPacket(command.q, command.w, command.e));
            std::cout << "embertrail-remote: sent the tilt " << command.q << " " << command.w << " "
                      << command.e << " to " << where << std::endl;
            break;
        case remote::Command::Kind::clear:
            send(socket, remote::messagePacket({"/embertrail/clear", {}}));
            std::cout << "embertrail-remote: sent a clear to " << where << std::endl;
            break;
        case remote::Command::Kind::replay: {
            std::ifstream file;
            if (command.file != "-") {
                file.open(command.file);
                if (!file) throw std::runtime_error("cannot read " + command.file);
            }
            std::istream& in = command.file == "-" ? std::cin : file;
            const auto messages =
                remote::readReplay(in, command.file == "-" ? "standard input" : command.file);
            const auto start = Clock::now();
            for (const auto& timed : messages) {
                std::this_thread::sleep_until(start + secondsAsDuration(timed.seconds));
                send(socket, remote::messagePacket(timed.message));
            }
            std::cout << "embertrail-remote: replayed " << messages.size() << " messages to "
                      << where << std::endl;
            break;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    remote::Command command;
    try {
        command = remote::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const remote::UsageError& error) {
        std::cerr << "embertrail-remote: " << error.what() << "\n"
                  << "embertrail-remote --help shows the commands and examples\n";
        return 2;
    }
    if (command.kind == remote::Command::Kind::help) {
        std::cout << remote::usage();
        return 0;
    }
    if (command.kind == remote::Command::Kind::version) {
        // As GNU programs give it, so that help2man and packagers find the licence.
        std::cout << "embertrail-remote " EMBERTRAIL_VERSION "\n"
                  << "Copyright (C) 2026 embertrail maintainers\n"
                  << "License MIT: <https://opensource.org/license/mit>\n"
                  << "This is free software: you are free to change and redistribute it.\n"
                  << "There is NO WARRANTY, to the extent permitted by law.\n";
        return 0;
    }
    try {
        return run(command);
    } catch (const std::exception& error) {
        std::cerr << "embertrail-remote: " << error.what() << "\n";
        return 1;
    }
}
