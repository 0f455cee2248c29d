#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ofMain.h"
#include "ofxOsc.h"
#include "particle.h"
#include "screenRegion.h"

#define OSC_PORT 12345

//! The most OSC messages one update takes: a tracker's second. A flood queues them far faster
//! than frames are drawn, and each cursor adds a trail point and five particles: taking all of
//! them froze the window for seconds. The rest wait for the next frames, in order.
constexpr std::size_t oscMessagesPerFrame = 2048;

//! One TUIO cursor's trail when each cursor draws its own: the points its drags laid, oldest
//! first.
struct cursorTrail {
    trailId id = 0;
    std::vector<ofPoint> pts;
};

class testApp : public ofBaseApp {
public:
    //! Orange background, the OSC receiver listening, the status fields zeroed.
    void setup() override;
    //! Takes the queued OSC messages, then moves the trail and the particles one frame.
    void update() override;
    //! Paints the trail, the particles and the status line.
    void draw() override;

    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    //! Lays a trail point and sheds a burst of particles there.
    void mouseDragged(int x, int y, int button) override;
    //! Clears the trails and the particles.
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;
    void windowResized(int w, int h) override;

    //! The pointer's trail; every drag's unless each cursor draws a trail of its own.
    std::vector<ofPoint> pts;
    //! Every trail's particles, oldest first, thinned together.
    std::vector<particle> particles;
    ofxOscReceiver receiver;
    // Shown on the status line; nothing but setup writes them.
    int mouseX = 0;
    int mouseY = 0;
    // Tilt from the phone's accelerometer.
    float q = 0;
    float w = 0;
    float e = 0;
    //! Past this many trail points the oldest goes; 0 keeps every point until a press.
    std::size_t trailLimit = 0;
    //! The UDP port the receiver listens on.
    int oscPort = OSC_PORT;
    //! The IPv4 multicast group the receiver joins on oscPort, in dotted-quad text; empty for
    //! none.
    std::string multicastGroup;
    //! The part of the tracker's surface this screen shows.
    screenRegion region;
    //! Whether the status line is drawn.
    bool showStatus = true;
    //! Whether each TUIO cursor id draws a trail of its own, ending when the id leaves the
    //! tracker's alive list, rather than every cursor dragging the pointer's trail.
    bool trailPerCursor = false;
    //! The cursors' own trails, oldest first; empty unless trailPerCursor.
    std::vector<cursorTrail> cursorTrails;

private:
    void takeOscMessages();
    void cursorSet(std::int32_t id, int x, int y);
    void cursorsAlive(const ofxOscMessage& alive);
    void layPoint(std::vector<ofPoint>& trail, trailId id, int x, int y);
    void drawTrail(const std::vector<ofPoint>& trail, trailId id);
    void moveTrail();
    void moveParticles();
};
