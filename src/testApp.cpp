#include "testApp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {
const int particlesPerDrag = 5;
const float driftPerTilt = 20;
const std::size_t particleLimit = 600;
// More touches than a crowd round a multitouch table makes: a sender that never lists its ids
// alive cannot slow every frame down by one more trail a message.
const std::size_t cursorTrailLimit = 128;

// Steps every particle, oldest first, and removes the oldest one after each step while more
// than limit remain. Each removal shifts the rest down while the visit moves on, so the first
// `removed` visits land on every other particle, and the odd ones among the survivors in front
// of the first 2 * removed are passed over this frame. Erasing from the front once per visit
// would do the same but costs a move of the whole list per removal, which at 10^5 particles
// stalls the frame for seconds; this steps the survivors that move in place and then erases
// the removed ones at once.
template <typename Step>
void stepThinningOldest(std::vector<particle>& particles, std::size_t limit, Step step) {
    const std::size_t count = particles.size();
    const std::size_t removed = count > limit ? std::min(count - limit, (count + 1) / 2) : 0;
    const std::size_t passedOverEnd = std::min(count, 2 * removed);
    for (std::size_t i = removed + removed % 2; i < passedOverEnd; i += 2) step(particles[i]);
    for (std::size_t i = passedOverEnd; i < count; ++i) step(particles[i]);
    particles.erase(particles.begin(), particles.begin() + std::ptrdiff_t(removed));
}

// Ends the cursors' trails whose ids ended says, with their particles.
template <typename Ended>
void endTrails(std::vector<cursorTrail>& trails, std::vector<particle>& particles, Ended ended) {
    particles.erase(std::remove_if(particles.begin(), particles.end(),
                                   [&](const particle& p) {
                                       return p.trail != pointerTrail && ended(p.trail);
                                   }),
                    particles.end());
    trails.erase(std::remove_if(trails.begin(), trails.end(),
                                [&](const cursorTrail& trail) { return ended(trail.id); }),
                 trails.end());
}
}  // namespace

void testApp::setup() {
    ofBackground(255, 100, 0);
    // Through the echo's writer, so that it comes before the first echo line and, like them,
    // is dropped rather than waited for when nobody reads.
    ofEchoLine("listening for osc messages on port", oscPort);
    receiver.setup(oscPort, multicastGroup);
    mouseX = 0;
    mouseY = 0;
}

void testApp::update() {
    takeOscMessages();
    moveTrail();
    moveParticles();
}

void testApp::takeOscMessages() {
    // Only the messages queued when the drain began, and no more than a frame's share: a
    // sender faster than the drain would otherwise keep this update running, and the window
    // frozen with Escape unanswered, for as long as it sends. Later messages wait for the next
    // frames; none is lost.
    for (std::size_t left = std::min(receiver.getNumWaitingMessages(), oscMessagesPerFrame);
         left > 0; --left) {
        ofxOscMessage m;
        if (!receiver.getNextMessage(&m)) break;
        const std::string address = m.getAddress();
        if (address == "/tuio/2Dcur") {
            // A TUIO "alive", "fseq" or "source" word is not a cursor, however many ids follow.
            const auto isOtherCommand = [&m] {
                return m.getArgType(0) == OFXOSC_TYPE_STRING && m.getArgAsString(0) != "set";
            };
            if (m.getNumArgs() > 3 && !isOtherCommand()) {
                const std::int32_t id = m.getArgAsInt32(1);
                const float x = m.getArgAsFloat(2);
                const float y = m.getArgAsFloat(3);
                ofEchoLine(id, x, y);
                // Coordinates come from the network: regionPixel keeps every float, however
                // wild, to a defined pixel.
                const int px = regionPixel(ofGetWidth(), x, region.x0, region.x1);
                const int py = regionPixel(ofGetHeight(), y, region.y0, region.y1);
                if (trailPerCursor) {
                    cursorSet(id, px, py);
                } else {
                    mouseDragged(px, py, 0);
                }
            } else if (trailPerCursor && m.getNumArgs() > 0 &&
                       m.getArgType(0) == OFXOSC_TYPE_STRING && m.getArgAsString(0) == "alive") {
                cursorsAlive(m);
            }
        } else if (address == "/msaremote/accelerometer") {
            q = m.getArgAsFloat(0);
            w = m.getArgAsFloat(1);
            e = m.getArgAsFloat(2);
            ofEchoLine(q, w, e);
        } else if (address == "/embertrail/clear") {
            // An installation driven only over the network has no pointer to press, and its
            // trail would otherwise grow for as long as it runs.
            ofEchoLine("clear");
            mousePressed(0, 0, 0);
        } else {
            // Said once for each address, and counted for the exit: a tracker that speaks
            // another profile or version shows at once.
            receiver.ignore(m);
        }
    }
}

void testApp::cursorSet(std::int32_t id, int x, int y) {
    auto own = std::find_if(cursorTrails.begin(), cursorTrails.end(),
                            [id](const cursorTrail& trail) { return trail.id == id; });
    if (own == cursorTrails.end()) {
        if (cursorTrails.size() == cursorTrailLimit) {
            const trailId oldest = cursorTrails.front().id;
            endTrails(cursorTrails, particles, [oldest](trailId ended) { return ended == oldest; });
        }
        cursorTrails.push_back({id, {}});
        own = cursorTrails.end() - 1;
    }
    layPoint(own->pts, id, x, y);
}

// A touch lifted from the tracker takes its trail and particles with it, as a press takes
// every trail; a new touch, with a new id, starts afresh instead of being joined to the last.
void testApp::cursorsAlive(const ofxOscMessage& alive) {
    std::vector<trailId> living;
    for (int i = 1; i < alive.getNumArgs(); ++i) {
        if (alive.getArgType(i) == OFXOSC_TYPE_INT32) living.push_back(alive.getArgAsInt32(i));
    }
    endTrails(cursorTrails, particles, [&living](trailId id) {
        return std::find(living.begin(), living.end(), id) == living.end();
    });
}

void testApp::moveTrail() {
    const auto wander = [this](std::vector<ofPoint>& trail) {
        for (ofPoint& point : trail) {
            point.x += ofRandom(-3, 3);
            point.y += ofRandom(-3, 3);
            point.y += driftPerTilt * q;
            point.x += driftPerTilt * w;
        }
    };
    wander(pts);
    for (cursorTrail& trail : cursorTrails) wander(trail.pts);
}

void testApp::moveParticles() {
    const float driftY = driftPerTilt * q;
    const float driftX = driftPerTilt * w;
    stepThinningOldest(particles, particleLimit, [driftX, driftY](particle& p) {
        p.update();
        p.pos.y += driftY;
        p.pos.x += driftX;
    });
}

void testApp::draw() {
    drawTrail(pts, pointerTrail);
    for (const cursorTrail& trail : cursorTrails) drawTrail(trail.pts, trail.id);

    // The jitter moves the model itself; it shows in the next frame.
    for (particle& p : particles) {
        p.pos.x += ofRandom(-2.25f, 2.25f);
        p.pos.y += ofRandom(-2.25f, 2.25f);
    }

    if (!showStatus) return;
    ofDrawBitmapString("listening for osc messages on port" + ofToString(oscPort), 10, 20);
    ofDrawBitmapString(
        "mouse: " + ofToString(double(mouseX), 4) + " " + ofToString(double(mouseY), 4), 430, 20);
}

void testApp::drawTrail(const std::vector<ofPoint>& trail, trailId id) {
    // Colour, fill and smoothing are left as the previous frame left them, on purpose: from
    // the second frame on the curve starts in outline mode with smoothing on, so it and
    // circle 0 come out antialiased and in the status text's red.
    ofNoFill();
    ofBeginShape();
    for (const ofPoint& point : trail) ofCurveVertex(point.x, point.y);
    ofEndShape(false);

    // Each point's colour is set after its circle, so circle i wears point i - 1's colour and
    // only circle 0 is an outline.
    const float radius = 200 * q;
    for (const ofPoint& point : trail) {
        ofCircle(point.x, point.y, radius);
        ofSetColor(ofTruncateToInt(point.y), ofTruncateToInt(0.25 * double(point.y)), 0);
        ofFill();
    }

    // The circles draw at once; the shape around them stays empty and draws nothing.
    ofFill();
    ofSetColor(255, 0, 0);
    ofBeginShape();
    for (const particle& p : particles) {
        if (p.trail == id) ofCircle(p.pos.x, p.pos.y, 10);
    }
    ofEndShape(false);

    // Begun while fill is still on, so this polyline never opens an antialiasing section.
    ofBeginShape();
    ofNoFill();
    ofSetColor(240, 0, 0);
    ofEnableSmoothing();
    for (const particle& p : particles) {
        if (p.trail == id) ofVertex(p.pos.x, p.pos.y);
    }
    ofEndShape(false);
}

void testApp::keyPressed(int) {}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {}

void testApp::mouseDragged(int x, int y, int) { layPoint(pts, pointerTrail, x, y); }

void testApp::layPoint(std::vector<ofPoint>& trail, trailId id, int x, int y) {
    const float px = float(x);
    const float py = float(y);
    trail.push_back(ofPoint(px, py, 0));
    if (trailLimit > 0 && trail.size() > trailLimit) trail.erase(trail.begin());
    for (int i = 0; i < particlesPerDrag; ++i) {
        particle burst;
        burst.pos.set(px, py, 0);
        const float a = ofRandom(-1, 1);
        const float b = ofRandom(-1, 1);
        burst.vel.set(b, a, 0);
        burst.trail = id;
        particles.push_back(burst);
    }
}

void testApp::mousePressed(int, int, int) {
    pts.clear();
    particles.clear();
    cursorTrails.clear();
}

void testApp::mouseReleased(int, int, int) {}

void testApp::windowResized(int, int) {}
