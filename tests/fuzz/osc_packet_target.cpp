#include "osc_packet_target.h"

#include <ip/IpEndpointName.h>

#include "fuzz_scene.h"

OscPacketOutcome runOscPacket(const std::uint8_t* data, std::size_t size) {
    FuzzScene scene;
    scene.takeDatagram(data, size, IpEndpointName(127, 0, 0, 1, 50000));
    scene.idle();
    scene.display();

    OscPacketOutcome outcome;
    outcome.trailPoints = scene.app.pts.size();
    outcome.particles = scene.app.particles.size();
    outcome.tilted = scene.app.q != 0 || scene.app.w != 0 || scene.app.e != 0;
    outcome.framesDrawn = scene.recorder.framesEnded;
    return outcome;
}
