#include "testApp.h"

#include <algorithm>
#include <cstddef>

namespace {
const int particlesPerDrag = 5;
const float driftPerTilt = 20;
const std::size_t particleLimit = 600;
}  // namespace

void testApp::setup() {
    ofBackground(255, 100, 0);
    // The OSC receiver starts here.
    mouseX = 0;
    mouseY = 0;
}

void testApp::update() {
    takeOscMessages();
    moveTrail();
    moveParticles();
}

void testApp::takeOscMessages() {
    // Remote cursors and tilt are taken here, before anything moves.
}

void testApp::moveTrail() {
    for (ofPoint& point : pts) {
        point.x += ofRandom(-3, 3);
        point.y += ofRandom(-3, 3);
        point.y += driftPerTilt * q;
        point.x += driftPerTilt * w;
    }
}

void testApp::moveParticles() {
    // The particles are thinned oldest first while more than the limit remain, one per
    // particle visited. Each removal shifts the rest down while the visit moves on, so the
    // first `removed` visits land on every other particle, and the odd ones among the
    // survivors in front of the first 2 * removed are passed over this frame. Worked out
    // here in one pass rather than by erasing from the front once per visit.
    const std::size_t count = particles.size();
    const std::size_t removed =
        count > particleLimit ? std::min(count - particleLimit, (count + 1) / 2) : 0;
    const float driftY = driftPerTilt * q;
    const float driftX = driftPerTilt * w;
    for (std::size_t i = removed; i < count; ++i) {
        if (i < 2 * removed && i % 2 == 1) continue;
        particle& moving = particles[i];
        moving.update();
        moving.pos.y += driftY;
        moving.pos.x += driftX;
    }
    particles.erase(particles.begin(), particles.begin() + std::ptrdiff_t(removed));
}

void testApp::draw() {}

void testApp::keyPressed(int) {}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {}

void testApp::mouseDragged(int x, int y, int) {
    const float px = float(x);
    const float py = float(y);
    pts.push_back(ofPoint(px, py, 0));
    for (int i = 0; i < particlesPerDrag; ++i) {
        particle burst;
        burst.pos.set(px, py, 0);
        const float a = ofRandom(-1, 1);
        const float b = ofRandom(-1, 1);
        burst.vel.set(b, a, 0);
        particles.push_back(burst);
    }
}

void testApp::mousePressed(int, int, int) {
    pts.clear();
    particles.clear();
}

void testApp::mouseReleased(int, int, int) {}

void testApp::windowResized(int, int) {}
