// Real UDP on the loopback interface, for the tests and the benchmarks of the receiver and the
// program.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace oscudp {

//! A UDP socket bound on a port of the system's choosing, or of the caller's.
class Socket {
public:
    enum Interface { loopbackOnly, anyAddress };

    explicit Socket(int port = 0, Interface on = loopbackOnly) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) throw std::runtime_error("socket failed");
        sockaddr_in local = loopback(port);
        if (on == anyAddress) local.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    ~Socket() { close(fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    //! False when the port was taken.
    bool isBound() const { return bound; }
    int port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    //! Sends bytes as one datagram to 127.0.0.1:port.
    void sendTo(int port, const std::string& bytes) const {
        sockaddr_in to = loopback(port);
        const ssize_t sent = sendto(fd, bytes.data(), bytes.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent != ssize_t(bytes.size())) throw std::runtime_error("sendto failed");
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    int fd = -1;
    bool bound = false;
};

//! A UDP port nobody holds just now on any address, so that a receiver may bind it on all of
//! them. From the kernel's ephemeral range, so never the program's 12345.
inline int freePort() {
    const Socket probe(0, Socket::anyAddress);
    return probe.port();
}

}  // namespace oscudp
