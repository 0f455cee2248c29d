// The trail and the particles: drags, presses and the per-frame motion step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <random>
#include <vector>

#include "literal_thinning.h"
#include "testApp.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectIdentical(const std::vector<particle>& actual, const std::vector<particle>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const particle& a = actual[i];
        const particle& e = expected[i];
        ASSERT_TRUE(sameBits(a.pos.x, e.pos.x) && sameBits(a.pos.y, e.pos.y) &&
                    sameBits(a.pos.z, e.pos.z) && sameBits(a.vel.x, e.vel.x) &&
                    sameBits(a.vel.y, e.vel.y) && sameBits(a.vel.z, e.vel.z))
            << "particle " << i << " of " << actual.size();
    }
}

// Particle i starts at x = i with velocity (1, 0.5), so a stepped one has moved on by one.
std::vector<particle> numberedParticles(std::size_t count) {
    std::vector<particle> particles(count);
    for (std::size_t i = 0; i < count; ++i) {
        particles[i].pos.set(float(i), float(i % 97), 0);
        particles[i].vel.set(1, 0.5f, 0);
    }
    return particles;
}

TEST(ParticleThinning, MatchesTheLiteralLoopForAnyCount) {
    std::vector<std::size_t> counts = {0,    1,    2,    599,  600,  601,  602, 603,
                                       1199, 1200, 1201, 1202, 1203, 5000, 5001};
    std::mt19937 generator(20261221);
    for (int i = 0; i < 12; ++i) counts.push_back(generator() % 4000);

    for (std::size_t count : counts) {
        SCOPED_TRACE(count);
        testApp app;
        app.q = 0.037f;
        app.w = -0.41f;
        app.particles = numberedParticles(count);
        std::vector<particle> expected = app.particles;
        literalParticleStep(expected, app.q, app.w);
        // The step twice, so a frame that begins over the limit is followed by one that may not.
        app.update();
        expectIdentical(app.particles, expected);
        literalParticleStep(expected, app.q, app.w);
        app.update();
        expectIdentical(app.particles, expected);
    }
}

// A numbered particle's original position, whether or not it was stepped.
int originOf(const particle& p) { return int(p.vel.x == 1 ? p.pos.x : p.pos.x - 1); }

TEST(ParticleThinning, RemovesTheOldestAndPassesOverTheirNeighbours) {
    struct Case {
        std::size_t count;
        std::size_t remaining;
        std::vector<int> unmoved;  // original positions that survive without being stepped
    };
    const Case cases[] = {
        {599, 599, {}},
        {600, 600, {}},
        {601, 600, {1}},
        {603, 600, {3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        testApp app;
        app.particles = numberedParticles(c.count);
        app.update();
        ASSERT_EQ(app.particles.size(), c.remaining);
        std::vector<int> unmoved;
        for (const particle& p : app.particles) {
            if (p.vel.x == 1) unmoved.push_back(originOf(p));
        }
        EXPECT_EQ(unmoved, c.unmoved);
        // The newest survive, in their order.
        for (std::size_t i = 0; i < app.particles.size(); ++i) {
            ASSERT_EQ(originOf(app.particles[i]), int(c.count - c.remaining + i));
        }
    }
}

TEST(ParticleThinning, KeepsHalvingTowardTheLimitFrameByFrame) {
    testApp app;
    app.particles = numberedParticles(5000);
    std::vector<std::size_t> sizes;
    for (int frame = 0; frame < 5; ++frame) {
        app.update();
        sizes.push_back(app.particles.size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2500, 1250, 625, 600, 600}));
}

TEST(Drag, AddsOneTrailPointAndFiveParticlesFromTenDraws) {
    std::srand(42);
    std::vector<float> draws;
    for (int i = 0; i < 10; ++i) draws.push_back(ofRandom(-1, 1));
    const int nextDraw = std::rand();

    std::srand(42);
    testApp app;
    app.mouseDragged(300, -20, 2);
    ASSERT_EQ(app.pts.size(), 1u);
    EXPECT_EQ(app.pts[0].x, 300);
    EXPECT_EQ(app.pts[0].y, -20);
    EXPECT_EQ(app.pts[0].z, 0);
    ASSERT_EQ(app.particles.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const particle& p = app.particles[i];
        EXPECT_EQ(p.pos.x, 300);
        EXPECT_EQ(p.pos.y, -20);
        EXPECT_EQ(p.pos.z, 0);
        // The first draw of each pair is the y component, the second the x.
        EXPECT_EQ(p.vel.y, draws[2 * i]) << i;
        EXPECT_EQ(p.vel.x, draws[2 * i + 1]) << i;
        EXPECT_EQ(p.vel.z, 0);
    }
    EXPECT_EQ(std::rand(), nextDraw) << "a drag takes exactly ten numbers";
}

TEST(Drag, TwoHundredDragsBetweenFramesAreThinnedAtTheNextStep) {
    testApp app;
    for (int i = 0; i < 200; ++i) app.mouseDragged(i, i, 0);
    EXPECT_EQ(app.particles.size(), 1000u);
    EXPECT_EQ(app.pts.size(), 200u);
    app.update();
    ASSERT_EQ(app.particles.size(), 600u);
    // The oldest 400, the bursts of the first 80 drags, are gone.
    EXPECT_NEAR(app.particles.front().pos.x, 80, 2.5);
}

TEST(Drag, PastTheTrailLimitTheOldestPointGoesAndTheParticlesKeepTheirOwnCap) {
    testApp app;
    app.trailLimit = 3;
    for (int i = 0; i < 7; ++i) app.mouseDragged(10 * i, i, 0);
    ASSERT_EQ(app.pts.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app.pts[std::size_t(i)].x, 10 * (i + 4)) << i;
    EXPECT_EQ(app.particles.size(), 35u);

    // Without a limit, the trail keeps every point.
    testApp unlimited;
    for (int i = 0; i < 700; ++i) unlimited.mouseDragged(i, i, 0);
    EXPECT_EQ(unlimited.pts.size(), 700u);
}

TEST(Press, ClearsBothListsAndTheNextDragStartsAfresh) {
    testApp app;
    app.q = 0.25f;
    app.mouseDragged(10, 10, 0);
    app.mouseDragged(11, 12, 0);
    app.mousePressed(11, 12, 0);
    EXPECT_TRUE(app.pts.empty());
    EXPECT_TRUE(app.particles.empty());
    EXPECT_EQ(app.q, 0.25f) << "a press leaves the tilt alone";
    app.mouseDragged(50, 60, 0);
    ASSERT_EQ(app.pts.size(), 1u);
    EXPECT_EQ(app.pts[0].x, 50);
    EXPECT_EQ(app.particles.size(), 5u);
}

TEST(MotionStep, AnEmptySceneTakesNothingFromTheGenerator) {
    std::srand(7);
    const int first = std::rand();
    std::srand(7);
    testApp app;
    app.update();
    EXPECT_EQ(std::rand(), first);
}

TEST(MotionStep, TrailWandersThenDriftsByTwentyTimesTheTilt) {
    struct Case {
        float q, w;
        float downward, rightward;  // the drift expected, in pixels
    };
    const Case cases[] = {{0, 0, 0, 0}, {0.5f, 0, 10, 0}, {0, 0.25f, 0, 5}, {-1, -0.1f, -20, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "q " << c.q << " w " << c.w);
        std::srand(99);
        const float dx = ofRandom(-3, 3);
        const float dy = ofRandom(-3, 3);
        std::srand(99);
        testApp app;
        app.q = c.q;
        app.w = c.w;
        app.pts.push_back(ofPoint(100, 200, 0));
        app.update();
        EXPECT_EQ(app.pts[0].x, (100 + dx) + c.rightward);
        EXPECT_EQ(app.pts[0].y, (200 + dy) + c.downward);
        EXPECT_EQ(app.pts[0].z, 0);
    }
}

// Near 2^24, where a float's spacing reaches 2, the drift is the single-precision product
// 20 × q added in single precision: 16777215 + 2 rounds to 16777216, where the same sum formed
// in double (20.0 × q, or the point widened) rounds to 16777218; and 20 × 0.3 is 6 in float
// but a little more in double, which tips 16777211 + 6 from 16777216 to 16777218.
const struct TiltAtTheEdgeOfPrecision {
    float start;
    float tilt;
    float drifted;
} tiltsAtTheEdgeOfPrecision[] = {
    {16777215, 0.1f, 16777216},
    {-16777215, -0.1f, -16777216},
    {16777211, 0.3f, 16777216},
};

// Prints the whole number, which the default six digits would hide.
void expectDrifted(float actual, float expected, const char* axis) {
    EXPECT_EQ(actual, expected) << axis << " drifted to " << std::fixed << std::setprecision(1)
                                << actual << " rather than " << expected;
}

TEST(MotionStep, TheTrailDriftsByAFloatProductAddedInFloat) {
    for (const auto& c : tiltsAtTheEdgeOfPrecision) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " tilt " << c.tilt);
        // A seed whose wander is under half a pixel both ways, which a float this large cannot
        // hold: the point wanders back onto its start before it drifts.
        std::srand(46);
        const float dx = ofRandom(-3, 3);
        const float dy = ofRandom(-3, 3);
        ASSERT_EQ(c.start + dx, c.start);
        ASSERT_EQ(c.start + dy, c.start);
        ASSERT_NE(float(double(c.start) + 20.0 * double(c.tilt)), c.drifted)
            << "the double sum would pass";

        std::srand(46);
        testApp app;
        app.q = c.tilt;
        app.w = c.tilt;
        app.pts.push_back(ofPoint(c.start, c.start, 0));
        app.update();
        expectDrifted(app.pts[0].x, c.drifted, "x");
        expectDrifted(app.pts[0].y, c.drifted, "y");
    }
}

TEST(MotionStep, ParticlesDriftByAFloatProductAddedInFloat) {
    for (const auto& c : tiltsAtTheEdgeOfPrecision) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " tilt " << c.tilt);
        testApp app;
        app.q = c.tilt;
        app.w = c.tilt;
        // At rest, so that the drift is all that moves it.
        particle p;
        p.pos.set(c.start, c.start, 0);
        app.particles.push_back(p);
        app.update();
        expectDrifted(app.particles[0].pos.x, c.drifted, "x");
        expectDrifted(app.particles[0].pos.y, c.drifted, "y");
    }
}

// Velocities whose damped value differs, in the last bit, between the double-precision product
// and the single-precision one (v * 0.59f), which agree only about half the time.
TEST(ParticleUpdate, DampsByADoubleProductRoundedToFloat) {
    const struct {
        float velocity;
        float damped;  // float(double(velocity) * 0.59)
    } cases[] = {
        {0.1f, 0x1.e353f8p-5f},        {-0.77f, -0x1.d13404p-2f}, {0.123f, 0x1.293f2ap-4f},
        {0.33333334f, 0x1.92c5fap-3f}, {0.2f, 0x1.e353f8p-4f},    {-0.2f, -0x1.e353f8p-4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "velocity " << c.velocity);
        ASSERT_NE(c.velocity * 0.59f, c.damped) << "the single-precision product would pass";

        // The particle's own step, with the velocity in x and then in y.
        particle p;
        p.pos.set(5, 6, 0);
        p.vel.set(c.velocity, 0.5f, 0);
        p.update();
        EXPECT_EQ(p.vel.x, c.damped);
        EXPECT_EQ(p.pos.x, 5 + c.velocity) << "moved by the velocity from before the step";
        p.vel.set(0.5f, c.velocity, 0);
        p.update();
        EXPECT_EQ(p.vel.y, c.damped);

        // The motion step, which moves each particle through the same damping.
        testApp app;
        particle moving;
        moving.vel.set(c.velocity, -c.velocity, 0);
        app.particles.push_back(moving);
        app.update();
        EXPECT_EQ(app.particles[0].vel.x, c.damped);
        EXPECT_EQ(app.particles[0].vel.y, -c.damped);
    }
}

TEST(MotionStep, ParticlesCoastDriftAndComeToRest) {
    testApp app;
    app.q = 0.1f;
    app.w = -0.05f;
    particle p;
    p.pos.set(10, 20, 0);
    p.vel.set(0.7f, -1, 0);
    app.particles.push_back(p);
    app.update();
    const particle& moved = app.particles[0];
    EXPECT_EQ(moved.pos.x, (10 + 0.7f) + 20 * -0.05f);
    EXPECT_EQ(moved.pos.y, (20 - 1.0f) + 20 * 0.1f);
    // The damping is a double-precision product rounded back to float.
    EXPECT_EQ(moved.vel.x, float(double(0.7f) * 0.59));
    EXPECT_EQ(moved.vel.y, float(-0.59));
    EXPECT_EQ(moved.pos.z, 0);
    EXPECT_EQ(moved.vel.z, 0);

    app.q = app.w = 0;
    for (int i = 0; i < 200; ++i) app.update();
    // A geometric series: at most 1 / 0.41 of the first velocity in all.
    EXPECT_NEAR(app.particles[0].pos.x, (10 + 20 * -0.05f) + 0.7 / 0.41, 1e-3);
    EXPECT_NEAR(app.particles[0].pos.y, 22 - 1 / 0.41, 1e-3);
}

}  // namespace
