#include "ofxOscUdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

ofxOscUdpSocket::ofxOscUdpSocket(int port) {
    socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) throw std::runtime_error("unable to create udp socket\n");
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        close(socketFd);
        throw std::runtime_error("creation of asynchronous break pipes failed\n");
    }
    wakeRead = pipeEnds[0];
    wakeWrite = pipeEnds[1];
    // Asked before binding, so that no datagram ever meets the smaller default.
    const int bufferBytes = ofxOscReceiveBufferBytes;
    setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    // No reuse options: a port another program holds is a failure to start, not a share.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(std::uint16_t(port));
    if (bind(socketFd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(socketFd);
        close(wakeRead);
        close(wakeWrite);
        throw std::runtime_error("unable to bind udp socket\n");
    }
}

ofxOscUdpSocket::~ofxOscUdpSocket() {
    close(socketFd);
    close(wakeRead);
    close(wakeWrite);
}

bool ofxOscUdpSocket::receive(char* buffer, std::size_t capacity, Datagram& datagram) {
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t size = recvfrom(socketFd, buffer, capacity, MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (size < 0) return false;
    datagram.size = std::size_t(size);
    datagram.address = ntohl(sender.sin_addr.s_addr);
    datagram.port = ntohs(sender.sin_port);
    return true;
}

void ofxOscUdpSocket::wait(std::chrono::milliseconds timeout) {
    // poll, not select: a descriptor numbered past FD_SETSIZE (a program started with many
    // open) would be written outside select's fixed set.
    pollfd readable[2] = {{socketFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int ready = poll(readable, 2, int(timeout.count()));
    // A descriptor closed under the wait is no failure of poll's own, but every wait after it
    // would return at once: the loop would spin.
    if ((ready < 0 && errno != EINTR) ||
        (ready > 0 && ((readable[0].revents | readable[1].revents) & POLLNVAL) != 0)) {
        throw std::runtime_error("poll failed\n");
    }
}

void ofxOscUdpSocket::wake() {
    // The byte stays in the pipe, so that a wait that begins after it returns at once.
    const char stop = '!';
    while (write(wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
}

std::optional<std::uint32_t> ofxOscUdpSocket::kernelDrops() const {
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memory;
    if (getsockopt(socketFd, SOL_SOCKET, SO_MEMINFO, memory, &length) != 0 ||
        length < sizeof(std::uint32_t) * (SK_MEMINFO_DROPS + 1)) {
        return std::nullopt;
    }
    return memory[SK_MEMINFO_DROPS];
}
