// The scene as the real program paints it on a private X server. Colours are compared at
// chosen spots, never whole images: antialiased lines differ from one driver to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>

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

// Captures until done says so or the time runs out; the last capture either way.
Screenshot captureUntil(const XvfbSession& session,
                        const std::function<bool(const Screenshot&)>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Screenshot shot = session.capture();
    while (!done(shot) && std::chrono::steady_clock::now() < deadline) shot = session.capture();
    return shot;
}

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
    const Screenshot dragged = captureUntil(
        session,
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
    const Screenshot cleared = captureUntil(
        session,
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

}  // namespace
