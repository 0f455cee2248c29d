#include "osc_packet_target.h"

#include <ip/IpEndpointName.h>

#include <algorithm>
#include <iostream>
#include <streambuf>

#include "ofAppRunner.h"
#include "ofFrameCycle.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "testApp.h"

namespace {
// The receive thread's buffer: a longer datagram arrives cut to this.
const std::size_t receiveBufferSize = 4098;

class NullWindow : public ofFrameCycleWindow {
public:
    void requestFullScreen() override {}
    void postRedisplay() override {}
    void swapBuffers() override {}
    void exitProcess(int) override {}
};

// Takes every character, so that the echo and the getters' diagnostics still format their
// values (which is code under test) without the cost of writing them.
class DiscardingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

class QuietStreams {
public:
    QuietStreams() : out(std::cout.rdbuf(&discard)), err(std::cerr.rdbuf(&discard)) {}
    ~QuietStreams() {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;

private:
    DiscardingBuffer discard;
    std::streambuf* out;
    std::streambuf* err;
};
}  // namespace

OscPacketOutcome runOscPacket(const std::uint8_t* data, std::size_t size) {
    QuietStreams quiet;
    ofSetupGraphicDefaults();
    ofRecordingRenderer recorder;
    ofSetCurrentRenderer(&recorder);

    // The app's receiver is never set up: no socket, no thread, and this thread feeds it.
    testApp app;
    ofRunnerState& state = ofGetRunnerState();
    state = ofRunnerState{};
    state.app = &app;
    state.width = 1024;
    state.height = 768;
    NullWindow window;
    ofFrameCycle cycle(state, window);

    app.receiver.takePacket(reinterpret_cast<const char*>(data), std::min(size, receiveBufferSize),
                            IpEndpointName(127, 0, 0, 1, 50000));
    cycle.idle();
    cycle.display();

    OscPacketOutcome outcome;
    outcome.trailPoints = app.pts.size();
    outcome.particles = app.particles.size();
    outcome.tilted = app.q != 0 || app.w != 0 || app.e != 0;
    outcome.framesDrawn = recorder.framesEnded;

    state = ofRunnerState{};
    ofSetCurrentRenderer(nullptr);
    return outcome;
}
