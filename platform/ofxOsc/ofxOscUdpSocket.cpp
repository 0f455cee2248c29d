#include "ofxOscUdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "ofContract.h"

ofxOscUdpSocket::ofxOscUdpSocket(int port, const std::string& multicastGroup) {
    socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) throw std::runtime_error("unable to create udp socket\n");
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        close(socketFd);
        throw std::runtime_error("creation of asynchronous break pipes failed\n");
    }
    wakeRead = pipeEnds[0];
    wakeWrite = pipeEnds[1];
    const auto fail = [this](const std::string& reason) {
        close(socketFd);
        close(wakeRead);
        close(wakeWrite);
        throw std::runtime_error(reason + "\n");
    };
    // Asked before binding, so that no datagram ever meets the smaller default.
    const int bufferBytes = ofxOscReceiveBufferBytes;
    setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    // Without a group, no reuse: a port another program holds is a failure to start, since two
    // programs sharing one unicast stream would each get part of it. Members of a group each
    // get their own copy of every datagram sent to it, so they may share the port: with
    // SO_REUSEPORT, which Linux grants only to sockets of one user. SO_REUSEADDR would let any
    // user bind the port on every address beside it and take what it was sent.
    in_addr group{};
    if (!multicastGroup.empty()) {
        if (inet_pton(AF_INET, multicastGroup.c_str(), &group) != 1) {
            fail("no IPv4 multicast group: " + multicastGroup);
        }
        const int reuse = 1;
        setsockopt(socketFd, SOL_SOCKET, SO_REUSEPORT, &reuse, sizeof reuse);
    }
    // A screen of a group is bound to the group's address: the kernel then gives it only the
    // datagrams sent to its group, and none sent to the host's own addresses. Bound to every
    // address beside a screen of another group, with the port shared, Linux hands one group's
    // datagrams to the other's socket, even with IP_MULTICAST_ALL cleared.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = multicastGroup.empty() ? htonl(INADDR_ANY) : group.s_addr;
    local.sin_port = htons(std::uint16_t(port));
    if (bind(socketFd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // The port and the system's reason: a port another program holds and one this user may
        // not bind call for different remedies.
        fail("unable to bind udp socket on port " + std::to_string(port) + ": " +
             std::strerror(errno));
    }
    if (!multicastGroup.empty()) {
        // On the interface of the kernel's route to the group.
        ip_mreq membership{};
        membership.imr_multiaddr = group;
        membership.imr_interface.s_addr = htonl(INADDR_ANY);
        if (setsockopt(socketFd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) !=
            0) {
            fail("unable to join multicast group " + multicastGroup + ": " + std::strerror(errno));
        }
    }
}

ofxOscUdpSocket::~ofxOscUdpSocket() {
    close(socketFd);
    close(wakeRead);
    close(wakeWrite);
}

const std::vector<ofxOscUdpSocket::Datagram>& ofxOscUdpSocket::receive(std::size_t capacity) {
    receiveThread.check("ofxOscUdpSocket::receive: the receive thread");
    // One system call for a burst: under a flood or a busy tracker the calls, not the
    // parsing, were most of the receive thread's time.
    buffer.resize(batch * capacity);
    mmsghdr headers[batch] = {};
    iovec pieces[batch];
    sockaddr_in senders[batch] = {};
    for (std::size_t i = 0; i < batch; ++i) {
        pieces[i] = {buffer.data() + i * capacity, capacity};
        headers[i].msg_hdr.msg_iov = &pieces[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_name = &senders[i];
        headers[i].msg_hdr.msg_namelen = sizeof senders[i];
    }
    received.clear();
    const int got = recvmmsg(socketFd, headers, unsigned(batch), MSG_DONTWAIT, nullptr);
    for (int i = 0; i < got; ++i) {
        received.push_back({buffer.data() + std::size_t(i) * capacity, headers[i].msg_len,
                            ntohl(senders[i].sin_addr.s_addr), ntohs(senders[i].sin_port)});
    }
    return received;
}

void ofxOscUdpSocket::wait(std::chrono::milliseconds timeout) {
    receiveThread.check("ofxOscUdpSocket::wait: the receive thread");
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
