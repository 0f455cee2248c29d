/*
 * Builds and tears down the scene that a fuzz run drives, and passes its datagrams, idle turns,
 * redraws and presses on to the receiver and the frame cycle. Construction installs the runner's
 * state and the current renderer, both shared by the whole process, and destruction resets them,
 * so two scenes must not overlap.
 */
#include "fuzz_scene.h"

#include <fcntl.h>
#include <ip/IpEndpointName.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "ofAppRunner.h"
#include "ofGraphics.h"

// The saved copy takes a descriptor of 3 or above, clear of the standard streams' own numbers.
QuietStreams::QuietStreams() : savedOutput(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)) {
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(nowhere, STDOUT_FILENO);
    close(nowhere);
}

QuietStreams::~QuietStreams() {
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
}

FuzzScene::FuzzScene() : cycle(ofGetRunnerState(), window) {
    ofSetupGraphicDefaults();
    std::srand(1);
    ofSetCurrentRenderer(&recorder);
    ofRunnerState& state = ofGetRunnerState();
    state = ofRunnerState{};
    state.app = &app;
    state.width = 1024;
    state.height = 768;
}

FuzzScene::~FuzzScene() {
    ofGetRunnerState() = ofRunnerState{};
    ofSetCurrentRenderer(nullptr);
}

void FuzzScene::takeDatagram(const std::uint8_t* data, std::size_t size,
                             const IpEndpointName& sender) {
    app.receiver.takePacket(reinterpret_cast<const char*>(data),
                            std::min(size, fuzzReceiveBufferSize), sender);
}

void FuzzScene::idle() { cycle.idle(); }

void FuzzScene::display() { cycle.display(); }

void FuzzScene::press() {
    cycle.mouseButton(0, true, 0, 0);
    cycle.mouseButton(0, false, 0, 0);
}
