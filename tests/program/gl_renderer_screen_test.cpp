// The OpenGL backend itself on a private X server: primitives handed to it straight, the screen
// read back. Exact colours are compared only where no antialiasing touches the pixel.
#include <gtest/gtest.h>

// After gtest: the X headers define macros that gtest's own names would run into.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ofBitmapFont.h"
#include "ofGLRenderer.h"
#include "ofGraphics.h"
#include "ofGraphicsMath.h"
#include "ofScreenSetup.h"
#include "xsession.h"

using xsession::Rgb;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

const int screenWidth = 1024;
const int screenHeight = 768;

// One window on one X server for the whole process: GLUT starts only once.
class Painter {
public:
    static Painter& get() {
        static Painter painter;
        return painter;
    }

    //! Clears to clearColour, hands the backend what draw gives it, swaps, and captures until the
    //! frame is on screen (the bottom right pixel, which the tests leave clear, says so).
    Screenshot paint(Rgb clearColour, const std::function<void(ofGLRenderer&)>& draw) {
        const ofFloatColor clear{clearColour.r / 255.0f, clearColour.g / 255.0f,
                                 clearColour.b / 255.0f, 1};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        Screenshot shot;
        do {
            glutMainLoopEvent();
            renderer->beginFrame(ofMakeScreenSetup(screenWidth, screenHeight), clear);
            draw(*renderer);
            renderer->endFrame();
            glutSwapBuffers();
            glFinish();
            XSync(glXGetCurrentDisplay(), False);
            shot = session.capture();
        } while (!(shot.at(screenWidth - 1, screenHeight - 1) == clearColour) &&
                 std::chrono::steady_clock::now() < deadline);
        return shot;
    }

private:
    Painter() {
        setenv("DISPLAY", session.display().c_str(), 1);
        static char programName[] = "gl_renderer_screen_tests";
        static char* arguments[] = {programName, nullptr};
        int argumentCount = 1;
        glutInit(&argumentCount, arguments);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
        glutInitWindowPosition(0, 0);
        glutInitWindowSize(screenWidth, screenHeight);
        window = glutCreateWindow("");
        // GLUT insists on one; the tests draw outside it.
        glutDisplayFunc([] {});
        renderer = std::make_unique<ofGLRenderer>();
    }
    // GLUT lets go of the X server before the server stops, or its end would end the process.
    ~Painter() {
        renderer.reset();
        glutDestroyWindow(window);
        glutExit();
    }

    XvfbSession session;
    int window = 0;
    std::unique_ptr<ofGLRenderer> renderer;
};

// A colour as ofSetColor makes it from 0-255 components.
ofFloatColor fromBytes(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// The axis-aligned rectangle [x0, x1) × [y0, y1) as a fan of its four corners.
std::vector<ofPoint> rectangle(float x0, float y0, float x1, float y1) {
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

void fill(ofRenderer& renderer, const std::vector<ofPoint>& corners, const ofFloatColor& colour,
          bool antialiased = false) {
    renderer.drawPrimitive(ofPrimitiveType::triangleFan, corners.data(), corners.size(), colour,
                           antialiased);
}

void line(ofRenderer& renderer, const std::vector<ofPoint>& points, const ofFloatColor& colour,
          bool antialiased) {
    renderer.drawPrimitive(ofPrimitiveType::lineStrip, points.data(), points.size(), colour,
                           antialiased);
}

// Pixels in the rectangle that are neither of the two colours, as antialiased edges leave.
int blendedPixels(const Screenshot& shot, Rgb a, Rgb b, int x0, int y0, int x1, int y1) {
    int blended = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!(shot.at(x, y) == a) && !(shot.at(x, y) == b)) ++blended;
        }
    }
    return blended;
}

TEST(GLBackendOnScreen, EachFillOfOneBatchShowsItsOwnColourRoundedToTheNearestByte) {
    struct Case {
        ofFloatColor colour;
        Rgb expected;
    };
    std::vector<Case> cases;
    // Every byte in every channel, with the channels apart, as ofSetColor passes them.
    for (int v = 0; v < 256; ++v) {
        const int g = 255 - v;
        const int b = (3 * v + 100) % 256;
        cases.push_back({fromBytes(v, g, b), {v, g, b}});
    }
    // Components that no byte says exactly go to the nearest one; those outside 0..1 are
    // clamped first.
    cases.push_back({{0.5f, 0.2f, 0.999f, 1}, {128, 51, 255}});
    cases.push_back({{0.0019f, 0.003f, 0.71f, 1}, {0, 1, 181}});
    cases.push_back({{1.5f, -0.25f, 0.0041f, 1}, {255, 0, 1}});
    cases.push_back({{0.31f, 0.6f, 2, 1}, {79, 153, 255}});

    // A grid of 32 × 32 cells of 32 × 24 pixels, one fill each, all in one batch.
    const Rgb clear{30, 60, 90};
    const Screenshot shot = Painter::get().paint(clear, [&](ofGLRenderer& renderer) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const float x = float(i % 32) * 32, y = float(i / 32) * 24;
            fill(renderer, rectangle(x, y, x + 32, y + 24), cases[i].colour);
        }
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int x = int(i % 32) * 32 + 16, y = int(i / 32) * 24 + 12;
        EXPECT_EQ(shot.at(x, y), cases[i].expected)
            << "fill " << i << " with (" << cases[i].colour.r << ", " << cases[i].colour.g << ", "
            << cases[i].colour.b << ")";
    }
    EXPECT_EQ(shot.at(screenWidth - 16, screenHeight - 12), clear);
}

TEST(GLBackendOnScreen, PrimitivesPaintInCallOrderAcrossBatchesOfDifferentModes) {
    const Rgb clear{0, 0, 64};
    const Rgb red{200, 0, 0}, green{0, 180, 20}, blue{10, 20, 230}, yellow{250, 240, 5};
    const auto colour = [](Rgb c) { return fromBytes(c.r, c.g, c.b); };
    const Screenshot shot = Painter::get().paint(clear, [&](ofGLRenderer& renderer) {
        fill(renderer, rectangle(100, 100, 300, 300), colour(red));
        line(renderer, {{50, 200.5f, 0}, {350, 200.5f, 0}}, colour(green), false);
        fill(renderer, rectangle(200, 150, 400, 250), colour(blue));
        // A closed outline, then a strip again, over both.
        const std::vector<ofPoint> square = rectangle(120.5f, 120.5f, 380.5f, 280.5f);
        renderer.drawPrimitive(ofPrimitiveType::lineLoop, square.data(), square.size(),
                               colour(yellow), false);
        line(renderer, {{250.5f, 50, 0}, {250.5f, 350, 0}}, colour(green), false);
        // Two strips in a row join one batch in their two colours.
        line(renderer, {{50, 500.5f, 0}, {350, 500.5f, 0}}, colour(green), false);
        line(renderer, {{50, 520.5f, 0}, {350, 520.5f, 0}}, colour(yellow), false);
        // Text over a fill, and a fill over half of it.
        fill(renderer, rectangle(600, 100, 800, 200), colour(red));
        const std::vector<ofGlyph> glyphs = ofLayoutBitmapString("HHHHHHHHHH", 620, 150);
        renderer.drawText(glyphs.data(), glyphs.size(), colour(yellow));
        fill(renderer, rectangle(660, 100, 800, 200), colour(blue));
    });
    EXPECT_EQ(shot.at(75, 200), green) << "the line beside the fills";
    EXPECT_EQ(shot.at(150, 200), green) << "the line over the first fill";
    EXPECT_EQ(shot.at(150, 160), red);
    EXPECT_EQ(shot.at(320, 200), blue) << "the second fill over the line";
    EXPECT_EQ(shot.at(200, 120), yellow) << "the outline over the first fill";
    EXPECT_EQ(shot.at(380, 200), yellow) << "the outline over the second fill";
    EXPECT_EQ(shot.at(120, 200), yellow) << "the loop's closing side over the first line";
    EXPECT_EQ(shot.at(250, 120), green) << "the last strip over the outline";
    EXPECT_EQ(shot.at(250, 230), green) << "the last strip over the second fill";
    EXPECT_EQ(shot.at(200, 500), green) << "the first of two strips in one batch";
    EXPECT_EQ(shot.at(200, 520), yellow) << "the second of two strips in one batch";
    EXPECT_GT(shot.count(yellow, 600, 100, 660, 200), 40) << "the text over its fill";
    EXPECT_EQ(shot.count(yellow, 660, 100, 800, 200), 0) << "the fill over the text";
    EXPECT_EQ(shot.at(500, 500), clear);
}

TEST(GLBackendOnScreen, AntialiasingSmoothsAndBlendsItsOwnBatchesOnly) {
    const Rgb clear{0, 0, 0};
    const Rgb white{255, 255, 255}, green{0, 255, 0};
    const ofFloatColor opaqueWhite = fromBytes(255, 255, 255);
    const Screenshot shot = Painter::get().paint(clear, [&](ofGLRenderer& renderer) {
        // The same slanted line, smoothed and not.
        line(renderer, {{100, 100, 0}, {400, 160, 0}}, opaqueWhite, true);
        line(renderer, {{500, 100, 0}, {800, 160, 0}}, opaqueWhite, false);
        // Fills in a smoothed batch blend by their alpha.
        fill(renderer, rectangle(100, 300, 200, 400), fromBytes(255, 255, 255, 128), true);
        fill(renderer, rectangle(250, 300, 350, 400), fromBytes(255, 255, 255, 0), true);
        // After it blending is off again: a transparent fill covers what is beneath it.
        fill(renderer, rectangle(400, 300, 500, 400), fromBytes(0, 255, 0, 0));
        // And so is smoothing, in a line drawn after a smoothed one.
        line(renderer, {{100, 200, 0}, {400, 260, 0}}, opaqueWhite, true);
        line(renderer, {{500, 200, 0}, {800, 260, 0}}, opaqueWhite, false);
    });
    EXPECT_GT(blendedPixels(shot, white, clear, 90, 90, 410, 170), 100);
    EXPECT_EQ(blendedPixels(shot, white, clear, 490, 90, 810, 170), 0);
    EXPECT_GT(blendedPixels(shot, white, clear, 90, 190, 410, 270), 100);
    EXPECT_EQ(blendedPixels(shot, white, clear, 490, 190, 810, 270), 0);

    const Rgb half = shot.at(150, 350);
    EXPECT_NEAR(half.r, 128, 2) << half;
    EXPECT_EQ(half.r, half.g);
    EXPECT_EQ(half.r, half.b);
    EXPECT_EQ(shot.at(300, 350), clear);
    EXPECT_EQ(shot.at(450, 350), green);
}

TEST(GLBackendOnScreen, FilledPolygonsTakeTheOddWindingRule) {
    const Rgb clear{40, 40, 40};
    const Rgb violet{150, 30, 200};
    // A five-pointed star drawn in one stroke: its inner pentagon is wound twice, so it stays
    // empty, while each point is wound once.
    std::vector<ofPoint> star;
    for (int k = 0; k < 5; ++k) {
        const double angle = -M_PI / 2 + k * 4 * M_PI / 5;
        star.emplace_back(float(512 + 300 * std::cos(angle)), float(400 + 300 * std::sin(angle)),
                          0.0f);
    }
    const Screenshot shot = Painter::get().paint(clear, [&](ofGLRenderer& renderer) {
        renderer.drawPrimitive(ofPrimitiveType::filledPolygon, star.data(), star.size(),
                               fromBytes(violet.r, violet.g, violet.b), false);
    });
    EXPECT_EQ(shot.at(512, 400), clear) << "the centre";
    EXPECT_EQ(shot.at(512, 150), violet) << "the top point";
    EXPECT_EQ(shot.at(300, 330), violet) << "the left point";
    EXPECT_EQ(shot.at(660, 600), violet) << "the lower right point";
    EXPECT_EQ(shot.at(512, 650), clear) << "between the lower points";
}

// What the backend draws in pieces, or with segments left out, against the same vertices handed
// to OpenGL whole in immediate mode, as a program without the backend would draw them: every
// pixel the same.
struct WholeDrawing {
    std::string name;
    ofPrimitiveType type;
    std::vector<ofPoint> vertices;
    ofFloatColor colour;
    bool antialiased;
};

// A trail's curve as the drawing calls sample it: each span's first sample repeats the last one
// of the span before, up to rounding.
std::vector<ofPoint> curveThrough(int points, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> x(20, 1000), y(20, 740);
    std::vector<ofPoint> controls, samples;
    for (int i = 0; i < points; ++i) controls.emplace_back(x(generator), y(generator), 0.0f);
    for (int i = 3; i < points; ++i) {
        ofAppendCatmullRomSpan(controls[i - 3], controls[i - 2], controls[i - 1], controls[i], 20,
                               samples);
    }
    return samples;
}

// A zigzag whose steps of 40 pixels alternate with segments of the given length.
std::vector<ofPoint> zigzagWithShortSegments(float length) {
    std::vector<ofPoint> strip;
    for (int i = 0; i < 60; ++i) {
        const float x = 30 + 16 * float(i) + 0.37f;
        const float y = (i % 2 == 0 ? 100 : 140) + 0.29f * float(i % 7);
        strip.emplace_back(x, y, 0.0f);
        strip.emplace_back(x + length * 0.6f, y + length * 0.8f, 0.0f);
    }
    return strip;
}

int differingPixels(const Screenshot& a, const Screenshot& b) {
    int differing = 0;
    for (int py = 0; py < screenHeight; ++py) {
        for (int px = 0; px < screenWidth; ++px) differing += !(a.at(px, py) == b.at(px, py));
    }
    return differing;
}

void drawWhole(const WholeDrawing& drawing) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    if (drawing.antialiased) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(drawing.colour.r, drawing.colour.g, drawing.colour.b, drawing.colour.a);
    const std::vector<ofPoint>& v = drawing.vertices;
    if (drawing.type == ofPrimitiveType::triangleFan) {
        // The fans of 22 vertices each that the case holds, as the triangles they cover.
        glBegin(GL_TRIANGLES);
        for (std::size_t fan = 0; fan + 22 <= v.size(); fan += 22) {
            for (std::size_t k = 1; k + 1 < 22; ++k) {
                for (const std::size_t corner : {fan, fan + k, fan + k + 1})
                    glVertex3f(v[corner].x, v[corner].y, v[corner].z);
            }
        }
    } else {
        glBegin(GL_LINE_STRIP);
        for (const ofPoint& p : v) glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    glPopAttrib();
}

TEST(GLBackendOnScreen, PiecesAndUnseenSegmentsLeftOutPaintWhatTheWholeStripOrFanPaints) {
    const ofFloatColor red = fromBytes(240, 0, 0);
    std::vector<ofPoint> circles;
    std::mt19937 generator(22);
    std::uniform_real_distribution<float> x(20, 1000), y(20, 740);
    // Past what one batch holds: 400 fans of 20 triangles.
    for (int i = 0; i < 400; ++i)
        ofAppendCircleVertices(x(generator), y(generator), 9.5f, 22, circles);
    std::vector<WholeDrawing> cases = {
        {"a smoothed curve of 2000 points, longer than a batch", ofPrimitiveType::lineStrip,
         curveThrough(2000, 1), red, true},
        {"the same curve unsmoothed", ofPrimitiveType::lineStrip, curveThrough(2000, 1), red,
         false},
        {"a smoothed curve of 300 points", ofPrimitiveType::lineStrip, curveThrough(300, 2), red,
         true},
        {"400 fans", ofPrimitiveType::triangleFan, circles, fromBytes(255, 0, 0), false},
    };
    // Segments too short to show are left out; those a little longer show, and must stay.
    for (const float length : {0.0f, 1e-4f, 1.0f / 1024, 0.01f, 0.05f, 0.3f}) {
        cases.push_back({"a smoothed zigzag with segments of " + std::to_string(length) + " px",
                         ofPrimitiveType::lineStrip, zigzagWithShortSegments(length), red, true});
    }
    const Rgb clear{255, 100, 0};
    for (const WholeDrawing& drawing : cases) {
        const Screenshot whole =
            Painter::get().paint(clear, [&](ofGLRenderer&) { drawWhole(drawing); });
        const Screenshot ours = Painter::get().paint(clear, [&](ofGLRenderer& renderer) {
            if (drawing.type == ofPrimitiveType::triangleFan) {
                for (std::size_t fan = 0; fan + 22 <= drawing.vertices.size(); fan += 22) {
                    renderer.drawPrimitive(drawing.type, &drawing.vertices[fan], 22, drawing.colour,
                                           drawing.antialiased);
                }
            } else {
                renderer.drawPrimitive(drawing.type, drawing.vertices.data(),
                                       drawing.vertices.size(), drawing.colour,
                                       drawing.antialiased);
            }
        });
        EXPECT_EQ(differingPixels(ours, whole), 0) << drawing.name;
        EXPECT_GT(whole.count(clear, 0, 0, screenWidth, screenHeight), 0) << drawing.name;
        EXPECT_LT(whole.count(clear, 0, 0, screenWidth, screenHeight), screenWidth * screenHeight)
            << drawing.name << " drew nothing";
    }
}

// The drawing calls hand a long open curve over in strips of whole spans: on screen, through the
// backend, they paint what the curve's whole strip paints, smoothed or not.
TEST(GLBackendOnScreen, ALongCurveThroughTheDrawingCallsPaintsWhatItsWholeStripPaints) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> x(20, 1000), y(20, 740);
    std::vector<ofPoint> controls, samples;
    for (int i = 0; i < 2000; ++i) controls.emplace_back(x(generator), y(generator), 0.0f);
    for (std::size_t i = 3; i < controls.size(); ++i) {
        ofAppendCatmullRomSpan(controls[i - 3], controls[i - 2], controls[i - 1], controls[i], 20,
                               samples);
    }
    const Rgb clear{255, 100, 0};
    for (const bool smoothed : {true, false}) {
        SCOPED_TRACE(smoothed ? "smoothed" : "not smoothed");
        const WholeDrawing drawing{"", ofPrimitiveType::lineStrip, samples, fromBytes(240, 0, 0),
                                   smoothed};
        const Screenshot whole =
            Painter::get().paint(clear, [&](ofGLRenderer&) { drawWhole(drawing); });
        const Screenshot ours = Painter::get().paint(clear, [&](ofGLRenderer& renderer) {
            ofSetCurrentRenderer(&renderer);
            ofSetupGraphicDefaults();
            ofSetColor(240, 0, 0);
            ofNoFill();
            if (smoothed) ofEnableSmoothing();
            ofBeginShape();
            for (const ofPoint& p : controls) ofCurveVertex(p.x, p.y);
            ofEndShape(false);
            ofSetCurrentRenderer(nullptr);
        });
        EXPECT_EQ(differingPixels(ours, whole), 0);
        EXPECT_LT(whole.count(clear, 0, 0, screenWidth, screenHeight), screenWidth * screenHeight)
            << "drew nothing";
    }
}

}  // namespace
