// --max-trail on the real program: the trail keeps only its newest points, which the circles
// drawn on them show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "osc_packets.h"
#include "osc_udp.h"
#include "xsession.h"

using xsession::orange;
using xsession::ProgramRun;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

const int oscPort = 12345;

// The fill of a trail circle high on the screen: each wears the colour (y, y / 4, 0) of the
// point before it, y its row; neither the background nor the particles' reds.
int trailCirclePixels(const Screenshot& shot, int x0, int x1) {
    int found = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = x0; x < x1; ++x) {
            const xsession::Rgb pixel = shot.at(x, y);
            if (pixel.b == 0 && pixel.r >= 40 && pixel.r < 250 && pixel.g > 0 &&
                std::abs(pixel.g - pixel.r / 4) <= 2) {
                ++found;
            }
        }
    }
    return found;
}

TEST(TrailLimit, OnlyTheNewestPointsOfTheTrailAreKept) {
    XvfbSession session;
    const oscudp::Socket sender;
    ProgramRun program(session, std::vector<std::string>{EMBERTRAIL_BINARY, "--max-trail", "3"});
    ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    // Circles of radius 200 q = 5 pixels, drifting down by 20 q = half a pixel a frame.
    sender.sendTo(oscPort, oscpackets::message(
                               "/msaremote/accelerometer", "fff",
                               oscpackets::f32(0.025f) + oscpackets::f32(0) + oscpackets::f32(0)));
    // A stroke left to right along the top, again and again, so that its newest points are
    // always near the top: with three kept, circles lie at its right end alone.
    const Screenshot shot = session.captureUntil(
        [&](const Screenshot& now) {
            for (int i = 0; i < 40; ++i) {
                sender.sendTo(oscPort, oscpackets::tuioSet(1, 0.05f + 0.9f * float(i) / 39, 0.1f));
            }
            return trailCirclePixels(now, 0, now.width) > 0;
        },
        20);
    EXPECT_GT(trailCirclePixels(shot, shot.width * 3 / 4, shot.width), 0) << "no trail circles";
    EXPECT_EQ(trailCirclePixels(shot, 0, shot.width * 3 / 4), 0)
        << "trail circles along the stroke, not only at its newest points";
}

}  // namespace
