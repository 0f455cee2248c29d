// The drawing layer through the recording backend, and the pure maths beneath it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include "ofGraphicsMath.h"
#include "ofRecordingRenderer.h"
#include "ofUtils.h"
#include "recording_fixture.h"

namespace {

using Graphics = RecordingTest;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// --- Circles ---------------------------------------------------------------------------------

TEST(CircleVertices, InscribedPolygonStartsAtZeroAngle) {
    std::vector<ofPoint> vertices;
    ofAppendCircleVertices(100, 50, 30, 22, vertices);
    ASSERT_EQ(vertices.size(), 22u);
    EXPECT_EQ(vertices[0].x, 130.0f);
    EXPECT_EQ(vertices[0].y, 50.0f);
    for (int k = 0; k < 22; ++k) {
        const double angle = k * 2 * M_PI / 22;
        EXPECT_NEAR(vertices[k].x, 100 + 30 * std::cos(angle), 1e-4) << "vertex " << k;
        EXPECT_NEAR(vertices[k].y, 50 + 30 * std::sin(angle), 1e-4) << "vertex " << k;
        EXPECT_EQ(vertices[k].z, 0.0f);
    }
    // y grows downward on screen, so vertex 5 (about 82°) lies below the centre.
    EXPECT_GT(vertices[5].y, 79.0f);
}

// Vertex k is (x + r cos θk, y + r sin θk) with θk = k · 2π / 22, all in single precision. The
// circles are ones where working the angle and its cosine and sine out in double shows.
TEST_F(Graphics, CircleVerticesAreSinglePrecisionBitForBit) {
    const struct {
        float x, y, radius;
    } circles[] = {{0, 0, 1}, {100, 50, 30}, {7, 9, 200}, {512.5f, 383.25f, -47.5f}};
    const float twoPi = 6.28318548f;
    for (const auto& c : circles) {
        SCOPED_TRACE(testing::Message()
                     << "circle at " << c.x << ", " << c.y << " radius " << c.radius);
        recorder.primitives.clear();
        ofCircle(c.x, c.y, c.radius);
        ASSERT_EQ(recorder.primitives.size(), 1u);
        const std::vector<ofPoint>& vertices = recorder.primitives[0].vertices;
        ASSERT_EQ(vertices.size(), 22u);
        int doubleDiffers = 0;
        for (int k = 0; k < 22; ++k) {
            const float angle = float(k) * twoPi / 22.0f;
            EXPECT_TRUE(sameBits(vertices[k].x, c.x + c.radius * std::cos(angle)))
                << "vertex " << k;
            EXPECT_TRUE(sameBits(vertices[k].y, c.y + c.radius * std::sin(angle)))
                << "vertex " << k;
            const double wide = k * 2 * M_PI / 22;
            if (!sameBits(vertices[k].x, c.x + c.radius * float(std::cos(wide))) ||
                !sameBits(vertices[k].y, c.y + c.radius * float(std::sin(wide)))) {
                ++doubleDiffers;
            }
        }
        EXPECT_GT(doubleDiffers, 0) << "the double-precision angles would pass";
    }
}

TEST(CircleVertices, ZeroRadiusCollapsesAndNegativeRadiusIsTheHalfTurnedPolygon) {
    std::vector<ofPoint> zero;
    ofAppendCircleVertices(7, 9, 0, 22, zero);
    for (const ofPoint& v : zero) {
        EXPECT_EQ(v.x, 7.0f);
        EXPECT_EQ(v.y, 9.0f);
    }

    std::vector<ofPoint> positive, negative;
    ofAppendCircleVertices(40, 60, 12, 22, positive);
    ofAppendCircleVertices(40, 60, -12, 22, negative);
    for (int k = 0; k < 22; ++k) {
        EXPECT_NEAR(negative[k].x, positive[(k + 11) % 22].x, 1e-4) << "vertex " << k;
        EXPECT_NEAR(negative[k].y, positive[(k + 11) % 22].y, 1e-4) << "vertex " << k;
    }
}

TEST_F(Graphics, CircleIsAFanWhenFilledAndALoopWhenNot) {
    ofCircle(10, 20, 5);
    ofNoFill();
    ofCircle(10, 20, 5);
    ASSERT_EQ(recorder.primitives.size(), 2u);
    EXPECT_EQ(recorder.primitives[0].type, ofPrimitiveType::triangleFan);
    EXPECT_EQ(recorder.primitives[1].type, ofPrimitiveType::lineLoop);
    for (const auto& primitive : recorder.primitives) {
        EXPECT_EQ(primitive.vertices.size(), 22u);
        EXPECT_FALSE(primitive.antialiased);
    }
}

// --- Curves ----------------------------------------------------------------------------------

TEST(CatmullRom, SpanRunsFromSecondToThirdPointWithExactSamples) {
    // Equally spaced points on a line: the spline is the line itself, x = 1 + t.
    std::vector<ofPoint> line;
    ofAppendCatmullRomSpan({0, 0}, {1, 0}, {2, 0}, {3, 0}, 20, line);
    ASSERT_EQ(line.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_FLOAT_EQ(line[k].x, 1 + k / 19.0f) << "sample " << k;
        EXPECT_EQ(line[k].y, 0.0f);
    }

    // Only the last point off the line: y = t³ − t², a dip between the two inner points.
    std::vector<ofPoint> dip;
    ofAppendCatmullRomSpan({0, 0}, {10, 0}, {20, 0}, {30, 2}, 20, dip);
    EXPECT_EQ(dip.front().x, 10.0f);
    EXPECT_EQ(dip.front().y, 0.0f);
    EXPECT_EQ(dip.back().x, 20.0f);
    EXPECT_EQ(dip.back().y, 0.0f);
    for (int k = 0; k < 20; ++k) {
        const double t = k / 19.0;
        EXPECT_NEAR(dip[k].y, t * t * t - t * t, 1e-6) << "sample " << k;
    }
}

// Each sample is 0.5 (2 P1 + (P2 - P0) t + (2 P0 - 5 P1 + 4 P2 - P3) t² + (3 P1 - P0 - 3 P2 + P3)
// t³) in single precision, with t = k / 19 in float too: spans where evaluating in double gives
// other floats at several samples.
TEST_F(Graphics, CurveSamplesAreSinglePrecisionBitForBit) {
    const float spans[][2][4] = {
        {{-37.5f, 1023.75f, 6.25f, 767.5f}, {3.3f, 7.7f, 1.1f, 9.9f}},
        {{100.25f, 210.75f, 305.5f, 412.125f}, {512, 384, 640, 200}},
        {{0, 10, 20, 30.5f}, {200, 350, 500, 650}},
    };
    const auto sample = [](const float p[4], float t) {
        return 0.5f *
               (2 * p[1] + (p[2] - p[0]) * t + (2 * p[0] - 5 * p[1] + 4 * p[2] - p[3]) * (t * t) +
                (3 * p[1] - p[0] - 3 * p[2] + p[3]) * (t * t * t));
    };
    const auto wideSample = [](const float p[4], double t) {
        const double p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
        return float(0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * (t * t) +
                            (3 * p1 - p0 - 3 * p2 + p3) * (t * t * t)));
    };
    for (const auto& span : spans) {
        const float* xs = span[0];
        const float* ys = span[1];
        SCOPED_TRACE(testing::Message() << "span from " << xs[1] << ", " << ys[1]);
        recorder.primitives.clear();
        ofNoFill();
        ofBeginShape();
        for (int i = 0; i < 4; ++i) ofCurveVertex(xs[i], ys[i]);
        ofEndShape(false);
        ASSERT_EQ(recorder.primitives.size(), 1u);
        const std::vector<ofPoint>& samples = recorder.primitives[0].vertices;
        ASSERT_EQ(samples.size(), 20u);
        int doubleDiffers = 0;
        for (int k = 0; k < 20; ++k) {
            const float t = float(k) / 19.0f;
            EXPECT_TRUE(sameBits(samples[k].x, sample(xs, t))) << "sample " << k;
            EXPECT_TRUE(sameBits(samples[k].y, sample(ys, t))) << "sample " << k;
            EXPECT_EQ(samples[k].z, 0.0f);
            if (!sameBits(samples[k].x, wideSample(xs, k / 19.0)) ||
                !sameBits(samples[k].y, wideSample(ys, k / 19.0))) {
                ++doubleDiffers;
            }
        }
        EXPECT_GE(doubleDiffers, 3) << "evaluating in double would pass";
    }
}

TEST_F(Graphics, CurveVerticesMakeTwentyPerPointBeyondTheThird) {
    for (int n = 0; n <= 7; ++n) {
        recorder.primitives.clear();
        ofNoFill();
        ofBeginShape();
        for (int i = 0; i < n; ++i) ofCurveVertex(float(10 * i), float(i * i));
        ofEndShape(false);
        const std::size_t expected = n <= 3 ? 0 : 20 * (n - 3);
        if (expected == 0) {
            EXPECT_TRUE(recorder.primitives.empty()) << n << " points";
            continue;
        }
        ASSERT_EQ(recorder.primitives.size(), 1u) << n << " points";
        const auto& strip = recorder.primitives[0];
        EXPECT_EQ(strip.type, ofPrimitiveType::lineStrip);
        ASSERT_EQ(strip.vertices.size(), expected) << n << " points";
        EXPECT_EQ(strip.vertices.front().x, 10.0f);
        EXPECT_EQ(strip.vertices.front().y, 1.0f);
        EXPECT_FLOAT_EQ(strip.vertices.back().x, float(10 * (n - 2)));
        EXPECT_FLOAT_EQ(strip.vertices.back().y, float((n - 2) * (n - 2)));
        // Each joint closes one span and opens the next.
        for (int span = 1; span < n - 3; ++span) {
            EXPECT_EQ(strip.vertices[20 * span - 1].x, strip.vertices[20 * span].x);
        }
    }
}

// A long shape's outcome: an open curve comes in strips of whole spans that join end to start,
// and together are the strip the whole curve makes; a closed or filled one, and one with a plain
// vertex among its curve vertices, comes whole.
TEST_F(Graphics, LongCurvesComeInJoinedStripsOfWholeSpansUnlessClosedFilledOrMixed) {
    const int points = 1000;
    std::vector<ofPoint> controls;
    for (int i = 0; i < points; ++i) {
        controls.emplace_back(float(37 * i % 1013) + 0.25f, float(i * i % 761) + 0.5f, 0.0f);
    }
    // What the shape draws, sampled all at once; a plain vertex at (-1, -1) after control 500.
    std::vector<ofPoint> whole, mixed;
    for (int j = 0; j + 3 < points; ++j) {
        ofAppendCatmullRomSpan(controls[j], controls[j + 1], controls[j + 2], controls[j + 3], 20,
                               whole);
        ofAppendCatmullRomSpan(controls[j], controls[j + 1], controls[j + 2], controls[j + 3], 20,
                               mixed);
        if (j + 3 == 500) mixed.emplace_back(-1.0f, -1.0f, 0.0f);
    }
    const struct {
        const char* name;
        bool fill;
        bool close;
        bool plainVertex;
        ofPrimitiveType type;
        std::size_t primitives;
        std::size_t mostVertices;
    } cases[] = {
        // 997 spans of 20 samples: three strips of 256 spans and one of 229.
        {"open", false, false, false, ofPrimitiveType::lineStrip, 4, 256 * 20 + 1},
        {"closed", false, true, false, ofPrimitiveType::lineLoop, 1, 997 * 20},
        {"filled", true, false, false, ofPrimitiveType::filledPolygon, 1, 997 * 20},
        {"open with a plain vertex", false, false, true, ofPrimitiveType::lineStrip, 1,
         997 * 20 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.primitives.clear();
        if (c.fill)
            ofFill();
        else
            ofNoFill();
        ofBeginShape();
        for (int i = 0; i < points; ++i) {
            ofCurveVertex(controls[i].x, controls[i].y);
            if (c.plainVertex && i == 500) ofVertex(-1, -1);
        }
        ofEndShape(c.close);
        ASSERT_EQ(recorder.primitives.size(), c.primitives);
        std::vector<ofPoint> joined;
        for (const auto& primitive : recorder.primitives) {
            EXPECT_EQ(primitive.type, c.type);
            EXPECT_LE(primitive.vertices.size(), c.mostVertices);
            auto from = primitive.vertices.begin();
            if (!joined.empty()) {
                // Each strip starts on the very vertex the one before ended on.
                EXPECT_TRUE(sameBits(from->x, joined.back().x) &&
                            sameBits(from->y, joined.back().y));
                ++from;
            }
            joined.insert(joined.end(), from, primitive.vertices.end());
        }
        const std::vector<ofPoint>& expected = c.plainVertex ? mixed : whole;
        ASSERT_EQ(joined.size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < joined.size(); ++i) {
            differing +=
                !sameBits(joined[i].x, expected[i].x) || !sameBits(joined[i].y, expected[i].y);
        }
        EXPECT_EQ(differing, 0u);
    }
}

// --- Shapes, fill and antialiasing sections --------------------------------------------------

TEST_F(Graphics, EndShapeDrawsByFillModeAndNothingWhenEmpty) {
    const struct {
        bool fill;
        bool close;
        int vertices;
        bool drawn;
        ofPrimitiveType type;
    } cases[] = {
        {false, false, 3, true, ofPrimitiveType::lineStrip},
        {false, true, 3, true, ofPrimitiveType::lineLoop},
        {true, false, 4, true, ofPrimitiveType::filledPolygon},
        {true, true, 4, true, ofPrimitiveType::filledPolygon},
        {false, false, 0, false, {}},
        {true, false, 0, false, {}},
    };
    for (const auto& c : cases) {
        recorder.primitives.clear();
        if (c.fill)
            ofFill();
        else
            ofNoFill();
        ofBeginShape();
        for (int i = 0; i < c.vertices; ++i) ofVertex(float(i), float(i % 2));
        ofEndShape(c.close);
        ASSERT_EQ(recorder.primitives.size(), c.drawn ? 1u : 0u)
            << "fill " << c.fill << " close " << c.close << " vertices " << c.vertices;
        if (!c.drawn) continue;
        EXPECT_EQ(recorder.primitives[0].type, c.type);
        EXPECT_EQ(recorder.primitives[0].vertices.size(), std::size_t(c.vertices));
        EXPECT_EQ(recorder.primitives[0].vertices[1].y, 1.0f);
    }
    // The shape is discarded: the next one starts empty.
    ofBeginShape();
    ofEndShape(false);
    EXPECT_EQ(recorder.primitives.size(), 0u);
}

TEST_F(Graphics, SectionsOpenAndCloseOnlyWithSmoothingInOutlineMode) {
    // Without smoothing nothing opens.
    ofNoFill();
    ofBeginShape();
    EXPECT_EQ(ofGetStyle().openAntialiasSections, 0);
    ofEndShape(false);

    // Smoothing and outline at ofBeginShape: the shape is antialiased, the section then closed.
    ofEnableSmoothing();
    ofBeginShape();
    EXPECT_EQ(ofGetStyle().openAntialiasSections, 1);
    ofVertex(0, 0);
    ofVertex(5, 5);
    ofEndShape(false);
    EXPECT_EQ(ofGetStyle().openAntialiasSections, 0);

    // A close with nothing open changes nothing.
    ofEndShape(false);
    EXPECT_EQ(ofGetStyle().openAntialiasSections, 0);

    // An outline circle carries its own section; a filled one none.
    ofCircle(0, 0, 3);
    EXPECT_EQ(ofGetStyle().openAntialiasSections, 0);
    ofFill();
    ofCircle(0, 0, 3);

    // Begun filled, ended in outline: nothing opened, the close is a no-op, nothing smoothed.
    ofBeginShape();
    ofNoFill();
    ofVertex(0, 0);
    ofVertex(9, 9);
    ofEndShape(false);
    EXPECT_EQ(ofGetStyle().openAntialiasSections, 0);

    // Begun in outline, ended filled: the section stays open and smooths what follows.
    ofBeginShape();
    ofFill();
    ofEndShape(false);
    ofCircle(1, 1, 1);
    EXPECT_EQ(ofGetStyle().openAntialiasSections, 1);

    ASSERT_EQ(recorder.primitives.size(), 5u);
    const bool antialiased[] = {true, true, false, false, true};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(recorder.primitives[i].antialiased, antialiased[i]) << "primitive " << i;
    }
}

TEST_F(Graphics, ColourComponentsAreClampedAndAlphaIsOpaque) {
    EXPECT_EQ(bytes(ofGetStyle().colour), (Rgba{255, 255, 255, 255}));
    const struct {
        int r, g, b;
        Rgba expected;
    } cases[] = {
        {255, 100, 0, {255, 100, 0, 255}},
        {-1, 256, 128, {0, 255, 128, 255}},
        {INT_MIN, INT_MAX, 0, {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        ofSetColor(c.r, c.g, c.b);
        EXPECT_EQ(bytes(ofGetStyle().colour), c.expected);
        ofCircle(0, 0, 1);
        EXPECT_EQ(bytes(recorder.primitives.back().colour), c.expected);
    }
    // The division is the single-precision one.
    ofSetColor(255, 100, 0);
    EXPECT_EQ(ofGetStyle().colour.g, 100 / 255.0f);
}

TEST(TruncateToInt, TowardZeroSaturatingAndNanIsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int expected;
    } cases[] = {
        {0.99, 0},
        {-0.99, 0},
        {767.9, 767},
        {-3.5, -3},
        {2147483647.0, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e300, INT_MAX},
        {inf, INT_MAX},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {-inf, INT_MIN},
        {nan, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ofTruncateToInt(c.value), c.expected) << c.value;
}

// --- Text ------------------------------------------------------------------------------------

TEST(BitmapLayout, GlyphCellsAdvanceEightAndLinesFallByThirteenPointSix) {
    const std::vector<ofGlyph> glyphs = ofLayoutBitmapString(
        "ab\nc\n\n\nd\x7f"
        "e",
        10, 20);
    const struct {
        unsigned char code;
        float x, y;
    } expected[] = {
        {'a', 10, 20}, {'b', 18, 20}, {'c', 10, 33}, {'d', 10, 74}, {127, 18, 74}, {'e', 26, 74},
    };
    ASSERT_EQ(glyphs.size(), std::size(expected));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i].code, expected[i].code) << "glyph " << i;
        EXPECT_EQ(glyphs[i].x, expected[i].x) << "glyph " << i;
        EXPECT_EQ(glyphs[i].y, expected[i].y) << "glyph " << i;
    }

    // Lines 1 to 4 below the first: 13, 27, 40, 54.
    const std::vector<ofGlyph> lines = ofLayoutBitmapString("a\na\na\na\na", 0, 0.5f);
    ASSERT_EQ(lines.size(), 5u);
    const float offsets[] = {0, 13, 27, 40, 54};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(lines[k].y, 0.5f + offsets[k]) << "line " << k;
}

TEST(BitmapLayout, ControlCodesAndUpperHalfNeitherDrawNorAdvance) {
    std::string text = "a";
    for (int code = 1; code < 32; ++code) {
        if (code != '\n') text += char(code);
    }
    for (int code = 128; code < 256; ++code) text += char(code);
    text += std::string(1, '\0') + " b";
    const std::vector<ofGlyph> glyphs = ofLayoutBitmapString(text, 0, 0);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].code, ' ');
    EXPECT_EQ(glyphs[1].x, 8.0f);
    EXPECT_EQ(glyphs[2].code, 'b');
    EXPECT_EQ(glyphs[2].x, 16.0f);
}

TEST_F(Graphics, BitmapStringIsOneRunInTheCurrentColourAndChangesNoState) {
    ofSetColor(240, 0, 0);
    ofNoFill();
    ofEnableSmoothing();
    ofDrawBitmapString("mouse: " + ofToString(0.0, 4), 430, 20);
    ofDrawBitmapString("\x01\n", 0, 0);
    ASSERT_EQ(recorder.textRuns.size(), 1u);
    EXPECT_EQ(recorder.textRuns[0].text(), "mouse: 0.0000");
    EXPECT_EQ(bytes(recorder.textRuns[0].colour), (Rgba{240, 0, 0, 255}));
    EXPECT_EQ(recorder.textRuns[0].glyphs[0].x, 430.0f);
    EXPECT_EQ(recorder.textRuns[0].glyphs[0].y, 20.0f);
    EXPECT_TRUE(recorder.primitives.empty());
    const ofStyle style = ofGetStyle();
    EXPECT_EQ(bytes(style.colour), (Rgba{240, 0, 0, 255}));
    EXPECT_FALSE(style.fill);
    EXPECT_TRUE(style.smoothing);
    EXPECT_EQ(style.openAntialiasSections, 0);
}

TEST(ToString, IntegersAndFixedPoint) {
    EXPECT_EQ(ofToString(12345), "12345");
    EXPECT_EQ(ofToString(-7), "-7");
    EXPECT_EQ(ofToString(0), "0");
    EXPECT_EQ(ofToString(0.0, 4), "0.0000");
    EXPECT_EQ(ofToString(double(-3), 4), "-3.0000");
    EXPECT_EQ(ofToString(2.71828, 2), "2.72");
    EXPECT_EQ(ofToString(1234.6, 0), "1235");
}

}  // namespace
