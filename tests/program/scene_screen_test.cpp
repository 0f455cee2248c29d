// The scene as the real program paints it on a private X server. Colours are compared at
// chosen spots, never whole images: antialiased lines differ from one driver to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "osc_packets.h"
#include "osc_udp.h"
#include "xsession.h"

using xsession::discRed;
using xsession::lineRed;
using xsession::orange;
using xsession::ProgramRun;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

// The points the drag passes through, each one a trail point and a burst of particles.
const int path[][2] = {{200, 300}, {350, 345}, {500, 390}, {650, 435}, {800, 480}};
// How far a particle may have wandered by the time of a capture. A slow machine draws fewer
// frames in the meantime, so it only ever stays closer.
const int wander = 60;
const int oscPort = 12345;

// Captures until done says so or the time runs out; the last capture either way.
double distanceToPath(int x, int y) {
    double nearest = 1e9;
    for (std::size_t i = 0; i + 1 < std::size(path); ++i) {
        const double ax = path[i][0], ay = path[i][1];
        const double dx = path[i + 1][0] - ax, dy = path[i + 1][1] - ay;
        double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        nearest = std::min(nearest, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return nearest;
}

class SceneOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    }

    XvfbSession session;
    ProgramRun program{session};
};

TEST_F(SceneOnScreen, StatusLineIsUprightTextInLineRed) {
    const Screenshot shot = session.capture();
    // Both baselines are at y = 20: the 14-row cells span rows 9 to 22.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const xsession::Rgb colour = shot.at(x, y);
            ASSERT_TRUE(colour == orange || (colour == lineRed && y >= 9 && y < 23))
                << colour << " at " << x << ", " << y;
        }
    }
    // "listening for osc messages on port12345" from x = 10, "mouse: 0.0000 0.0000" from 430.
    EXPECT_GT(shot.count(lineRed, 10, 9, 10 + 39 * 8, 23), 300);
    EXPECT_GT(shot.count(lineRed, 430, 9, 430 + 20 * 8, 23), 150);
    EXPECT_EQ(shot.count(lineRed, 10 + 39 * 8, 0, 430, 40), 0);
    // Upright: the "l" in the first cell stands on the baseline, the "g" in the ninth hangs
    // below it. Turned over, both would be the other way round.
    EXPECT_GT(shot.count(lineRed, 10, 9, 18, 20), 5);
    EXPECT_EQ(shot.count(lineRed, 10, 20, 18, 23), 0);
    EXPECT_GT(shot.count(lineRed, 74, 20, 82, 23), 0);
}

TEST_F(SceneOnScreen, DragLeavesRedDiscsAlongItsPathAndAPressClearsThem) {
    // Pressed a little before the path, so that moving onto its first point is a drag too.
    std::string drag = "xdotool mousemove " + std::to_string(path[0][0] - 10) + " " +
                       std::to_string(path[0][1] - 3) + " mousedown 1";
    for (const auto& point : path) {
        drag += " mousemove " + std::to_string(point[0]) + " " + std::to_string(point[1]);
    }
    ASSERT_EQ(session.shell(drag + " mouseup 1"), 0);

    const int lastX = path[std::size(path) - 1][0], lastY = path[std::size(path) - 1][1];
    const Screenshot dragged = session.captureUntil(
        [&](const Screenshot& shot) {
            return shot.count(discRed, lastX - wander, lastY - wander, lastX + wander,
                              lastY + wander) > 0;
        },
        20);
    for (const auto& point : path) {
        EXPECT_GT(dragged.count(discRed, point[0] - wander, point[1] - wander, point[0] + wander,
                                point[1] + wander),
                  100)
            << "no disc near " << point[0] << ", " << point[1];
    }
    int strays = 0;
    for (int y = 0; y < dragged.height; ++y) {
        for (int x = 0; x < dragged.width; ++x) {
            if (dragged.at(x, y) == discRed && distanceToPath(x, y) > 3 * wander) ++strays;
        }
    }
    EXPECT_EQ(strays, 0) << "red pixels away from the drag's path";

    ASSERT_EQ(session.shell("xdotool mousemove 600 650 click 1"), 0);
    const Screenshot cleared = session.captureUntil(
        [](const Screenshot& shot) {
            return shot.count(discRed, 0, 0, shot.width, shot.height) == 0;
        },
        20);
    EXPECT_EQ(cleared.count(discRed, 0, 0, cleared.width, cleared.height), 0);
    // The polyline and the trail went with them; only the status line is left.
    EXPECT_GT(cleared.count(lineRed, 0, 0, cleared.width, 40), 0);
    EXPECT_EQ(cleared.count(orange, 0, 40, cleared.width, cleared.height),
              cleared.width * (cleared.height - 40));
}

// Sends one bundle of cursors to the program's port, again and again on a thread of its own, so
// that however fast the frames go, some of the trail has been laid only just now.
class CursorStream {
public:
    explicit CursorStream(std::string bundle)
        : thread([this, bundle = std::move(bundle)] {
              while (!stopped) {
                  sender.sendTo(oscPort, bundle);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~CursorStream() {
        stopped = true;
        thread.join();
    }
    CursorStream(const CursorStream&) = delete;
    CursorStream& operator=(const CursorStream&) = delete;

private:
    const oscudp::Socket sender;
    std::atomic<bool> stopped{false};
    std::thread thread;
};

// Trail circle i is filled with the colour of point i - 1 at height y: red y and green 0.25 y,
// each truncated and clamped to 0..255, blue 0. The cursors come in threes: one far below the
// window, where y >= 1020 gives (255, 255, 0); then one at height 300 on the left, whose circle
// therefore wears that yellow; then one at height 300 on the right, whose circle wears the
// colour of the left one's height, (255, 75, 0) at first and more green as the tilt drifts both
// down. Neither colour reads the same with its bytes in another order.
TEST_F(SceneOnScreen, TrailCirclesWearTheColourOfThePointBeforeThem) {
    using namespace oscpackets;
    // A tilt of 0.25: circles of radius 50, and a drift of 5 pixels a frame downward.
    const int radius = 50;
    const oscudp::Socket sender;
    sender.sendTo(oscPort,
                  message("/msaremote/accelerometer", "fff", f32(0.25f) + f32(0) + f32(0)));
    ASSERT_TRUE(program.waitForOutput("0.25 0 0\n", 20)) << program.standardError();
    CursorStream stream(bundle(
        {tuioSet(1, 0.3f, 2.0f), tuioSet(1, 0.3f, 300 / 768.0f), tuioSet(1, 0.7f, 300 / 768.0f)}));

    const xsession::Rgb yellow{255, 255, 0};
    const int half = 512;
    // Pixels on the right in the colour of a point about as high as they are: the point before
    // a circle there lay as high as the circle's centre, within a radius of the pixel, and the
    // two have wandered apart by a few pixels a frame since. Green 96 to 100 is left out: that
    // is the antialiased curve fading into the orange background.
    const auto heightColoured = [&](const Screenshot& shot) {
        int found = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = half; x < shot.width; ++x) {
                const xsession::Rgb c = shot.at(x, y);
                found += c.r == 255 && c.b == 0 && c.g > 0 && c.g < 255 &&
                         (c.g < 96 || c.g > 100) && std::abs(4 * c.g - y) <= radius + 150;
            }
        }
        return found;
    };
    const Screenshot shot = session.captureUntil(
        [&](const Screenshot& s) {
            return s.count(yellow, 0, 0, half, s.height) > 1000 && heightColoured(s) > 1000;
        },
        20);
    EXPECT_GT(shot.count(yellow, 0, 0, half, shot.height), 1000)
        << "no yellow circles after the points below the window";
    EXPECT_GT(heightColoured(shot), 1000) << "no circles coloured by the height of their point";
    EXPECT_EQ(shot.count(yellow, half, 0, shot.width, shot.height), 0)
        << "yellow circles after points inside the window";
    // Nothing the program paints has any blue.
    int blue = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) blue += shot.at(x, y).b != 0;
    }
    EXPECT_EQ(blue, 0) << "pixels with blue in them";
}

}  // namespace
