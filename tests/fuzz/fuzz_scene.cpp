#include "fuzz_scene.h"

#include <ip/IpEndpointName.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "ofAppRunner.h"
#include "ofGraphics.h"

QuietStreams::QuietStreams() : out(std::cout.rdbuf(&discard)), err(std::cerr.rdbuf(&discard)) {}

QuietStreams::~QuietStreams() {
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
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
