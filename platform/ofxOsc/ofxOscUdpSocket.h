#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ofContract.h"

//! The receive buffer the socket asks for: a few seconds of a phone remote's stream, or a
//! second of a busy tracker's, so that a frame stalled for a moment loses nothing. The kernel
//! grants at most net.core.rmem_max (often 208 KiB) to a program without privileges; that is
//! no failure.
constexpr int ofxOscReceiveBufferBytes = 4 << 20;

//! The receive thread's transport: a UDP socket bound on every local IPv4 address, and a
//! wake-up pipe through which another thread ends its waits. oscpack's receive socket would
//! do the same but keeps its descriptor to itself, and the kernel's drop count is read from
//! the descriptor.
class ofxOscUdpSocket {
public:
    //! A datagram read, in the socket's own buffer until the next receive.
    struct Datagram {
        const char* data = nullptr;
        //! Bytes read: the datagram's length, or capacity's when the datagram was longer.
        std::size_t size = 0;
        //! The sender's IPv4 address, in host byte order, and port.
        std::uint32_t address = 0;
        int port = 0;
    };
    //! The most datagrams one receive reads.
    static constexpr std::size_t batch = 32;

    //! Binds port on every local address, asking for ofxOscReceiveBufferBytes of receive
    //! buffer; given an IPv4 multicast group in dotted-quad text, binds port on the group's
    //! address instead and joins it, sharing the port with this user's other members on this
    //! host, and takes the group's datagrams alone. Throws std::runtime_error with the reason
    //! when it cannot be made, bound ("unable to bind udp socket on port N: " and the system's
    //! reason) or joined. Any thread.
    explicit ofxOscUdpSocket(int port, const std::string& multicastGroup = "");
    //! Closes the socket and the pipe. No thread may wait on it any more.
    ~ofxOscUdpSocket();
    ofxOscUdpSocket(const ofxOscUdpSocket&) = delete;
    ofxOscUdpSocket& operator=(const ofxOscUdpSocket&) = delete;

    //! Reads the waiting datagrams, up to batch of them and capacity bytes each, in one system
    //! call and without waiting; none when none is waiting or the read failed. The receive
    //! thread: the one that first called receive or wait.
    const std::vector<Datagram>& receive(std::size_t capacity);
    //! Waits until a datagram is waiting, wake() has been called, or timeout has passed.
    //! Throws std::runtime_error("poll failed\n") when the wait itself fails. The receive
    //! thread: the one that first called receive or wait.
    void wait(std::chrono::milliseconds timeout);
    //! Ends the current wait and every later one. Any thread.
    void wake();
    //! Datagrams the kernel has dropped since the socket was bound, for want of room in its
    //! receive buffer, counting on from 2^32 - 1 to 0; nothing where the kernel does not say.
    //! The receive thread, or any other while none receives (before it starts, once it ended).
    std::optional<std::uint32_t> kernelDrops() const;

private:
    // The thread of the first receive or wait: the buffer and the datagrams are its alone.
    ofContractThread receiveThread;
    std::vector<char> buffer;
    std::vector<Datagram> received;
    int socketFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
};
