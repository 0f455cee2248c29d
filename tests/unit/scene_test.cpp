// testApp::draw through the recording backend: what each frame paints, in order, and the
// drawing state it hands on to the next frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "recording_fixture.h"
#include "testApp.h"

namespace {

using Type = ofPrimitiveType;

// The first frame's carried-over colour: draw sets no colour before the trail's curve and circle
// 0, so they show whatever the fixture's reset left current.
const Rgba white{255, 255, 255, 255};
const Rgba discRed{255, 0, 0, 255};
// Also the colour draw leaves current when it returns, so the second frame starts with it where
// the first had white.
const Rgba lineRed{240, 0, 0, 255};

// Tests fill app directly, call frame(), then read what the recorder gathered. The drawing style
// is global and outlives a frame, so a test that paints several must either expect the
// carried-over style or reset it.
class Scene : public RecordingTest {
protected:
    // One frame as the runner paints it.
    void frame() {
        recorder.beginFrame(ofMakeScreenSetup(1024, 768), {1, 100 / 255.0f, 0, 1});
        app.draw();
        recorder.endFrame();
    }

    // The pointers refer to elements of recorder.primitives, so use them before another frame is
    // recorded or the recording is cleared.
    std::vector<const ofRecordingRenderer::Primitive*> primitivesOf(int frameNumber) const {
        std::vector<const ofRecordingRenderer::Primitive*> found;
        for (const auto& primitive : recorder.primitives) {
            if (primitive.frame == frameNumber) found.push_back(&primitive);
        }
        return found;
    }

    // The particle keeps its default trail, which is painted with the pointer's; a test that wants
    // another trail sets it on app.particles.back() afterwards.
    void addParticle(float x, float y) {
        particle p;
        p.pos.set(x, y, 0);
        app.particles.push_back(p);
    }

    testApp app;
};

TEST_F(Scene, FirstAndLaterFrameFollowTheCarriedOverState) {
    // Each height also fixes the next circle's colour: 100 gives (100, 25, 0), 300 gives (255, 75,
    // 0) and 767.5 gives (255, 191, 0).
    app.pts = {{100, 100}, {200, 300}, {300, 767.5f}, {400, 1100}};
    addParticle(500, 400);
    addParticle(520, 410);
    app.q = 0.25f;  // radius 50

    struct Expected {
        const char* element;
        Type type;
        std::size_t vertices;
        Rgba colour;
        bool antialiased;
    };
    // Call this straight after the frame it checks, because it ends by reading the live style. A
    // failed ASSERT inside returns from the lambda only, so the test still goes on to the next
    // frame.
    auto expectFrame = [&](int frameNumber, Rgba carried, bool carriedSmoothed,
                           const std::vector<ofPoint>& particleAt) {
        // Rows stand in painting order, and the index arithmetic below relies on it: 0 is the
        // curve, 1 to 4 the circles, 5 and 6 the discs, 7 the polyline. Only the first two rows
        // depend on the carried state.
        const Expected expected[] = {
            {"trail curve", Type::lineStrip, 20, carried, carriedSmoothed},
            {"trail circle 0", Type::lineLoop, 22, carried, carriedSmoothed},
            {"trail circle 1", Type::triangleFan, 22, {100, 25, 0, 255}, false},
            {"trail circle 2", Type::triangleFan, 22, {255, 75, 0, 255}, false},
            {"trail circle 3", Type::triangleFan, 22, {255, 191, 0, 255}, false},
            {"particle disc 0", Type::triangleFan, 22, discRed, false},
            {"particle disc 1", Type::triangleFan, 22, discRed, false},
            {"particle polyline", Type::lineStrip, 2, lineRed, false},
        };
        const auto drawn = primitivesOf(frameNumber);
        // This has to be fatal: the loop indexes expected by drawn's size, and the position checks
        // read drawn[7].
        ASSERT_EQ(drawn.size(), std::size(expected)) << "frame " << frameNumber;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(std::string("frame ") + std::to_string(frameNumber) + ", " +
                         expected[i].element);
            EXPECT_EQ(drawn[i]->type, expected[i].type);
            EXPECT_EQ(drawn[i]->vertices.size(), expected[i].vertices);
            EXPECT_EQ(bytes(drawn[i]->colour), expected[i].colour);
            EXPECT_EQ(drawn[i]->antialiased, expected[i].antialiased);
        }
        // Where they are: the curve from trail point 1 to 2, circles of 50 round the trail
        // points, discs of 10 and the polyline at the particles.
        EXPECT_EQ(drawn[0]->vertices.front().x, 200.0f);
        EXPECT_EQ(drawn[0]->vertices.back().y, 767.5f);
        for (int i = 0; i < 4; ++i) {
            // A circle's first vertex lies on the rim at angle zero, for filled fans too, so it is
            // the centre moved right by the radius: 100 + 50 = 150 for circle 0.
            EXPECT_EQ(drawn[1 + i]->vertices[0].x, app.pts[i].x + 50) << "circle " << i;
            EXPECT_EQ(drawn[1 + i]->vertices[0].y, app.pts[i].y) << "circle " << i;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(drawn[5 + i]->vertices[0].x, particleAt[i].x + 10) << "disc " << i;
            EXPECT_EQ(drawn[5 + i]->vertices[0].y, particleAt[i].y) << "disc " << i;
            EXPECT_EQ(drawn[7]->vertices[i].x, particleAt[i].x) << "polyline " << i;
            EXPECT_EQ(drawn[7]->vertices[i].y, particleAt[i].y) << "polyline " << i;
        }

        // Both status lines come last, in the polyline's red.
        std::vector<const ofRecordingRenderer::TextRun*> texts;
        for (const auto& run : recorder.textRuns) {
            if (run.frame == frameNumber) texts.push_back(&run);
        }
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->text(), "listening for osc messages on port12345");
        EXPECT_EQ(texts[1]->text(), "mouse: 0.0000 0.0000");
        const float origins[2][2] = {{10, 20}, {430, 20}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(bytes(texts[i]->colour), lineRed);
            // The count runs over the whole recording, not the frame: 8 after the first frame, 16
            // after the second. Adding a primitive to the scene changes this 8 as well as the
            // table.
            EXPECT_EQ(texts[i]->primitivesBefore, std::size_t(frameNumber * 8));
            EXPECT_EQ(texts[i]->glyphs[0].x, origins[i][0]);
            EXPECT_EQ(texts[i]->glyphs[0].y, origins[i][1]);
        }

        // These values explain the next frame's first two rows: the colour and the smoothing flag
        // carry over, and with fill off circle 0 is again an outline.
        const ofStyle after = ofGetStyle();
        EXPECT_EQ(bytes(after.colour), lineRed);
        EXPECT_FALSE(after.fill);
        EXPECT_TRUE(after.smoothing);
        EXPECT_EQ(after.openAntialiasSections, 0);
    };

    auto positions = [&] {
        std::vector<ofPoint> at;
        for (const particle& p : app.particles) at.push_back(p.pos);
        return at;
    };
    // The jitter, replayed from the same seed: x then y, particle by particle.
    auto jittered = [&](unsigned seed) {
        // Seeding twice is what makes the prediction work: the first seed feeds the replay here,
        // the second rewinds the generator so that draw takes the same numbers. Nothing may call
        // rand between this and frame().
        std::srand(seed);
        std::vector<ofPoint> at = positions();
        for (ofPoint& p : at) {
            p.x += ofRandom(-2.25f, 2.25f);
            p.y += ofRandom(-2.25f, 2.25f);
        }
        std::srand(seed);
        return at;
    };

    // Both are taken before frame(), because draw moves the particles after painting them: frame 1
    // shows firstAt and leaves the particles at secondAt.
    const std::vector<ofPoint> firstAt = positions();
    const std::vector<ofPoint> secondAt = jittered(7);
    frame();
    expectFrame(1, white, false, firstAt);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(app.particles[i].pos.x, secondAt[i].x);
        EXPECT_EQ(app.particles[i].pos.y, secondAt[i].y);
        // Without this, an ofRandom that kept returning 0 would satisfy both equalities above.
        EXPECT_NE(app.particles[i].pos.x, firstAt[i].x);
    }

    frame();
    expectFrame(2, lineRed, true, secondAt);
}

TEST_F(Scene, TheStatusLineNamesThePortInUse) {
    app.oscPort = 3333;
    frame();
    ASSERT_FALSE(recorder.textRuns.empty());
    EXPECT_EQ(recorder.textRuns[0].text(), "listening for osc messages on port3333");
}

TEST_F(Scene, TrailCircleTakesThePreviousPointsHeightAsColour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Red is the height cut to a whole number and held to 0..255; green is a quarter of it,
    // treated alike: 767.5 / 4 = 191.875 gives 191. The heights of 3e9 and beyond, and NaN, do not
    // fit an int, where a plain conversion would be undefined.
    const struct {
        float y;
        Rgba colour;
    } cases[] = {
        {0.5f, {0, 0, 0, 255}},        {-40, {0, 0, 0, 255}},        {1.9f, {1, 0, 0, 255}},
        {255, {255, 63, 0, 255}},      {767.5f, {255, 191, 0, 255}}, {768, {255, 192, 0, 255}},
        {1019.9f, {255, 254, 0, 255}}, {1020, {255, 255, 0, 255}},   {3e9f, {255, 255, 0, 255}},
        {-3e9f, {0, 0, 0, 255}},       {inf, {255, 255, 0, 255}},    {nan, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) app.pts.push_back({0, c.y});
    // One more point, whose circle shows the last case's colour.
    app.pts.push_back({0, 0});
    frame();

    std::vector<const ofRecordingRenderer::Primitive*> circles;
    for (const auto& primitive : recorder.primitives) {
        // With no particles here, the only line strips belong to the trail's curve; what remains
        // is one circle per trail point, in order.
        if (primitive.type != Type::lineStrip) circles.push_back(&primitive);
    }
    ASSERT_EQ(circles.size(), app.pts.size());
    // Circle 0 has no previous point to take a colour from, so it keeps the carried one.
    EXPECT_EQ(bytes(circles[0]->colour), white);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bytes(circles[i + 1]->colour), cases[i].colour) << "y = " << cases[i].y;
    }
}

TEST_F(Scene, SmallScenesDrawWhatTheirCountsAllow) {
    // O an outline circle, F a filled 22-gon, S a line strip, in painting order.
    const struct {
        // A curve needs at least four points, so 3 give no S. For 4 points and 2 particles: S the
        // curve, O circle 0, FFF circles 1 to 3, FF the discs, S the polyline.
        int trailPoints;
        int particles;
        const char* painted;
    } cases[] = {
        {0, 0, ""}, {1, 0, "O"}, {3, 0, "OFF"}, {0, 1, "FS"}, {5, 0, "SOFFFF"}, {4, 2, "SOFFFFFS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.trailPoints) + " trail points, " +
                     std::to_string(c.particles) + " particles");
        // The fixture resets the style once per test, not per case. Without this, the second case
        // would start in the red left by the first and fail the check for white.
        ofSetupGraphicDefaults();
        recorder.primitives.clear();
        recorder.textRuns.clear();
        app.pts.clear();
        app.particles.clear();
        for (int i = 0; i < c.trailPoints; ++i) app.pts.push_back({float(10 * i), float(i * i)});
        for (int i = 0; i < c.particles; ++i) addParticle(float(40 + i), 50);

        frame();
        std::string painted;
        for (const auto& primitive : recorder.primitives) {
            painted += primitive.type == Type::lineLoop      ? 'O'
                       : primitive.type == Type::triangleFan ? 'F'
                       : primitive.type == Type::lineStrip   ? 'S'
                                                             : '?';
        }
        EXPECT_EQ(painted, c.painted);
        // The status line is there whatever the scene holds, and so is the smoothing flag.
        EXPECT_EQ(recorder.textRuns.size(), 2u);
        EXPECT_TRUE(ofGetStyle().smoothing);
        // The guard matters twice: the empty scene has no primitive to index, and with particles
        // alone the first primitive is a red disc.
        if (c.trailPoints > 0) {
            EXPECT_EQ(bytes(recorder.primitives[0].colour), white);
        }
        // A lone particle still gets its polyline, a strip of one vertex, and it is the last
        // primitive because particles follow the trail.
        if (c.particles == 1) {
            EXPECT_EQ(recorder.primitives.back().vertices.size(), 1u);
        }
    }
}

// Each trail is painted whole, curve to polyline, before the next, and each polyline joins its
// own trail's particles only: touches far apart are never joined by a line.
TEST_F(Scene, EachTrailPaintsItsOwnParticlesAfterThePointersAndTheStatusLineCanGo) {
    app.pts = {{10, 10}};
    addParticle(11, 11);
    app.cursorTrails = {{7, {{100, 100}}}, {9, {{900, 100}}}};
    const struct {
        trailId trail;
        // The trails are interleaved on purpose: joining particles in plain container order would
        // run a line from 900 to 100 and back.
        float x;
    } shed[] = {{9, 900}, {7, 100}, {9, 901}, {7, 101}, {9, 902}};
    for (const auto& p : shed) {
        addParticle(p.x, 100);
        app.particles.back().trail = p.trail;
    }
    app.showStatus = false;
    frame();
    // O the trail's circle 0, F a disc, S a polyline, for the pointer, 7 and 9 in turn.
    std::string painted;
    std::vector<std::vector<float>> polylines;
    for (const auto& primitive : recorder.primitives) {
        painted += primitive.type == Type::lineLoop      ? 'O'
                   : primitive.type == Type::triangleFan ? 'F'
                   : primitive.type == Type::lineStrip   ? 'S'
                                                         : '?';
        // Each trail here has a single point, too few for a curve, so every strip is a particle
        // polyline.
        if (primitive.type != Type::lineStrip) continue;
        polylines.emplace_back();
        for (const ofPoint& vertex : primitive.vertices) polylines.back().push_back(vertex.x);
    }
    // By trail: OFS for the pointer with one particle, OFFS for 7 with two, OFFFS for 9 with
    // three.
    EXPECT_EQ(painted, "OFSOFFSOFFFS");
    EXPECT_EQ(polylines, (std::vector<std::vector<float>>{{11}, {100, 101}, {900, 901, 902}}));
    EXPECT_TRUE(recorder.textRuns.empty());
}

}  // namespace
