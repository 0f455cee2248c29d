// The receive thread's wait and the wake that ends it: how the receiver stops at once when the
// program ends, with nothing arriving.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ofxOscUdpSocket.h"
#include "osc_udp.h"

namespace {

// A wait that would last an hour, on a socket nobody sends to, ends as soon as another thread
// wakes it; and a wait begun after the wake returns at once. Neither depends on the wait's
// time-out: a wake that never reaches the wait leaves it waiting for the hour.
TEST(UdpSocketWake, AWakeEndsAWaitInProgressAndEveryLaterOne) {
    const int port = oscudp::freePort();
    ofxOscUdpSocket socket(port);
    std::promise<void> waiting;
    std::promise<void> woken;
    std::thread receive([&] {
        waiting.set_value();
        socket.wait(std::chrono::hours(1));
        woken.set_value();
        // Begun after the wake.
        socket.wait(std::chrono::hours(1));
    });
    waiting.get_future().wait();
    // Let the thread reach its wait, so that the wake finds it there (or, on a slow machine,
    // just before it, which must end it just the same).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    socket.wake();
    const bool ended =
        woken.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended) {
        // Ends the waits by a datagram instead, so that the thread can be joined.
        const oscudp::Socket sender;
        for (int i = 0; i < 2; ++i) sender.sendTo(port, "wake");
    }
    receive.join();
    EXPECT_TRUE(ended) << "the wake did not end the wait";
}

}  // namespace
