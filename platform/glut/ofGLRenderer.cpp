#include "ofGLRenderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <type_traits>

// OpenGL reads a vertex's position as three floats in a row.
static_assert(sizeof(ofPoint) == 3 * sizeof(GLfloat) && std::is_standard_layout<ofPoint>::value,
              "ofPoint must be three packed floats");

// GLU's polygon tessellator, made to emit separate triangles only (an edge-flag callback does
// that) so that filled polygons join the same triangle batches as the circles.
struct ofGLRenderer::Tessellator {
    GLUtesselator* tess = nullptr;
    std::vector<ofPoint>* output = nullptr;
    std::vector<GLdouble> coordinates;
    // Intersection vertices the tessellator asks for; a deque keeps their addresses stable.
    std::deque<ofPoint> combined;

    Tessellator() {
        tess = gluNewTess();
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        // Everything lies in the plane z = 0; saying so spares the tessellator guessing a normal.
        gluTessNormal(tess, 0, 0, 1);
        using Callback = void (*)();
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&onBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&onVertex));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&onEdgeFlag));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&onCombine));
        gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&onEnd));
    }
    ~Tessellator() { gluDeleteTess(tess); }

    void fill(const ofPoint* vertices, std::size_t count, std::vector<ofPoint>& triangles) {
        output = &triangles;
        coordinates.resize(3 * count);
        gluTessBeginPolygon(tess, this);
        gluTessBeginContour(tess);
        for (std::size_t i = 0; i < count; ++i) {
            GLdouble* xyz = &coordinates[3 * i];
            xyz[0] = vertices[i].x;
            xyz[1] = vertices[i].y;
            xyz[2] = vertices[i].z;
            gluTessVertex(tess, xyz, const_cast<ofPoint*>(&vertices[i]));
        }
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
        combined.clear();
        output = nullptr;
    }

    static void onBegin(GLenum, void*) {}
    static void onEdgeFlag(GLboolean, void*) {}
    static void onEnd(void*) {}
    static void onVertex(void* vertex, void* self) {
        static_cast<Tessellator*>(self)->output->push_back(*static_cast<const ofPoint*>(vertex));
    }
    static void onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** result, void* self) {
        std::deque<ofPoint>& combined = static_cast<Tessellator*>(self)->combined;
        combined.emplace_back(float(coords[0]), float(coords[1]), float(coords[2]));
        *result = &combined.back();
    }
};

namespace {
// As OpenGL turns a colour component into a byte: clamped to 0..1, then the nearest of 0..255.
std::uint8_t colourByte(float component) {
    if (!(component > 0.0f)) return 0;
    if (component >= 1.0f) return 255;
    return std::uint8_t(std::lround(component * 255.0f));
}

// Mesa's rasteriser covers no pixel at all with an antialiased segment shorter than 1/256 of a
// pixel (twenty thousand of them, at every angle, left the picture as it was). The curve's
// joints repeat a point with at most a few thousandths of a pixel of rounding between the two
// copies, on a screen up to a few thousand pixels wide; those, and only such, are left out.
constexpr float unseenLength = 1.0f / 512;

bool coversNoPixel(const ofPoint& a, const ofPoint& b) {
    return std::fabs(a.x - b.x) < unseenLength && std::fabs(a.y - b.y) < unseenLength &&
           std::fabs(a.z - b.z) < unseenLength;
}

// Triangles with all their corners on one point have no inside, so they cover no pixel.
bool allOnOnePoint(const ofPoint* vertices, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) {
        if (vertices[i].x != vertices[0].x || vertices[i].y != vertices[0].y ||
            vertices[i].z != vertices[0].z) {
            return false;
        }
    }
    return true;
}
}  // namespace

ofGLRenderer::ofGLRenderer() = default;

ofGLRenderer::~ofGLRenderer() = default;

void ofGLRenderer::beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) {
    glViewport(screen.viewportX, screen.viewportY, screen.viewportWidth, screen.viewportHeight);
    glClearColor(clearColour.r, clearColour.g, clearColour.b, clearColour.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(screen.projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(screen.modelview.m);
}

void ofGLRenderer::joinBatch(BatchMode mode, bool antialiased) {
    if (mode == pendingMode && antialiased == pendingAntialiased) return;
    flush();
    pendingMode = mode;
    pendingAntialiased = antialiased;
}

void ofGLRenderer::push(const ofPoint& position, const Rgba& colour) {
    positions.push_back(position);
    colours.push_back(colour);
}

void ofGLRenderer::closeRun() {
    const std::size_t count = positions.size() - runStart;
    if (count >= 2) {
        runFirsts.push_back(int(runStart));
        runCounts.push_back(int(count));
    } else {
        positions.resize(runStart);
        colours.resize(runStart);
    }
    runStart = positions.size();
}

void ofGLRenderer::appendLines(BatchMode mode, const ofPoint* vertices, std::size_t count,
                               const Rgba& colour, bool antialiased) {
    if (mode == BatchMode::lineLoops && count > batchCapacity - positions.size()) {
        flush();
        // A loop has no joining vertex to cut it at; one longer than a whole batch, which this
        // program never draws, goes to the driver as it is.
        if (count > batchCapacity) {
            drawLoopAtOnce(vertices, count, colour, antialiased);
            return;
        }
    }
    joinBatch(mode, antialiased);
    runStart = positions.size();
    // A loop cut in two would close each half: only strips leave segments out.
    const bool leavesOutUnseen = antialiased && mode == BatchMode::lineStrips;
    for (std::size_t i = 0; i < count; ++i) {
        const bool joined =
            i > 0 && !(leavesOutUnseen && coversNoPixel(vertices[i - 1], vertices[i]));
        if (!joined) closeRun();
        if (positions.size() == batchCapacity) {
            const bool continues = joined && positions.size() > runStart;
            closeRun();
            flush();
            joinBatch(mode, antialiased);
            runStart = 0;
            if (continues) push(vertices[i - 1], colour);
        }
        push(vertices[i], colour);
    }
    closeRun();
}

void ofGLRenderer::appendTriangle(const ofPoint& a, const ofPoint& b, const ofPoint& c,
                                  const Rgba& colour, bool antialiased) {
    joinBatch(BatchMode::triangles, antialiased);
    if (positions.size() == batchCapacity) {
        flush();
        joinBatch(BatchMode::triangles, antialiased);
    }
    push(a, colour);
    push(b, colour);
    push(c, colour);
}

void ofGLRenderer::drawPrimitive(ofPrimitiveType type, const ofPoint* vertices, std::size_t count,
                                 const ofFloatColor& colour, bool antialiased) {
    const Rgba bytes{colourByte(colour.r), colourByte(colour.g), colourByte(colour.b),
                     colourByte(colour.a)};
    switch (type) {
        case ofPrimitiveType::lineStrip:
        case ofPrimitiveType::lineLoop:
            if (count < 2) return;
            appendLines(
                type == ofPrimitiveType::lineStrip ? BatchMode::lineStrips : BatchMode::lineLoops,
                vertices, count, bytes, antialiased);
            break;
        case ofPrimitiveType::triangleFan:
            if (count < 3 || allOnOnePoint(vertices, count)) return;
            for (std::size_t i = 1; i + 1 < count; ++i) {
                appendTriangle(vertices[0], vertices[i], vertices[i + 1], bytes, antialiased);
            }
            break;
        case ofPrimitiveType::filledPolygon:
            if (count < 3 || allOnOnePoint(vertices, count)) return;
            if (!tessellator) tessellator = std::make_unique<Tessellator>();
            triangles.clear();
            tessellator->fill(vertices, count, triangles);
            for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
                appendTriangle(triangles[i], triangles[i + 1], triangles[i + 2], bytes,
                               antialiased);
            }
            break;
    }
}

void ofGLRenderer::drawLoopAtOnce(const ofPoint* vertices, std::size_t count, const Rgba& colour,
                                  bool antialiased) {
    if (antialiased) beginAntialiasing();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(ofPoint), vertices);
    glColor4ubv(colour.data());
    glDrawArrays(GL_LINE_LOOP, 0, GLsizei(count));
    glDisableClientState(GL_VERTEX_ARRAY);
    if (antialiased) glPopAttrib();
}

void ofGLRenderer::beginAntialiasing() {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ofGLRenderer::flush() {
    const BatchMode mode = pendingMode;
    pendingMode = BatchMode::none;
    if (mode != BatchMode::none && !positions.empty()) {
        if (pendingAntialiased) beginAntialiasing();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(ofPoint), positions.data());
        // Mesa's software rasteriser draws smoothed lines about a quarter slower from a colour
        // array than in one current colour, so a batch in one colour is drawn in that colour;
        // the driver then copies the positions alone.
        const Rgba& first = colours[0];
        const bool oneColour = std::all_of(colours.begin(), colours.end(),
                                           [&first](const Rgba& c) { return c == first; });
        if (oneColour) {
            glColor4ubv(first.data());
        } else {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
        }
        if (mode == BatchMode::triangles) {
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(positions.size()));
        } else {
            const GLenum glMode = mode == BatchMode::lineStrips ? GL_LINE_STRIP : GL_LINE_LOOP;
            glMultiDrawArrays(glMode, runFirsts.data(), runCounts.data(),
                              GLsizei(runCounts.size()));
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        if (pendingAntialiased) glPopAttrib();
        // Mesa holds what it has binned for every primitive until it rasterises it, at the swap
        // unless asked sooner: a smoothed segment is two triangles of a few hundred bytes each,
        // and a trail point has 20 segments and, once tilted, 20 triangles. Asking after every
        // 24576 triangles bounds that however long the trail. Counting a triangle's vertices
        // like a segment's asked six times as often for the circles and drew a tilted
        // 20000-point trail a third slower; asking after twice as many lines kept 10 MiB more.
        // The curve's first frame is not smoothed yet, and what Mesa takes for it stays with the
        // process, so plain lines count too.
        trianglesSinceHandOver +=
            mode == BatchMode::triangles ? positions.size() / 3 : 2 * positions.size();
        if (trianglesSinceHandOver >= handOverTriangles) {
            handOverBatches();
            trianglesSinceHandOver = 0;
        }
    }
    positions.clear();
    colours.clear();
    runFirsts.clear();
    runCounts.clear();
    runStart = 0;
}

void ofGLRenderer::handOverBatches() {
    // Mesa's rasterising threads draw each flush while the next is binned. A long trail's
    // flushes outrun them, and every flush waiting keeps its bins, about 3 MiB, which the process
    // then holds for good: a soak's trail grew it by 2 kB a point. Waiting for the previous
    // flush keeps one drawing while the next is binned, and no more.
    GLsync previous = static_cast<GLsync>(previousFlush);
    if (previous) {
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(previous);
    }
    previousFlush = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

void ofGLRenderer::drawText(const ofGlyph* glyphs, std::size_t count, const ofFloatColor& colour) {
    flush();
    // The raster position takes the current colour when it is set, so the colour comes first.
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    for (std::size_t i = 0; i < count; ++i) {
        // 127 is a cell with nothing in it.
        if (glyphs[i].code == 127) continue;
        // glBitmap paints upward from the raster position in window coordinates, so the glyphs
        // stand upright although the drawing coordinates run downward; the font's 14-row cells
        // keep 3 rows below the baseline.
        glRasterPos2f(glyphs[i].x, glyphs[i].y);
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, glyphs[i].code);
    }
}

void ofGLRenderer::endFrame() {
    flush();
    trianglesSinceHandOver = 0;
    // The swap finishes the frame; a fence is kept for the frame it was made in only.
    if (previousFlush) glDeleteSync(static_cast<GLsync>(previousFlush));
    previousFlush = nullptr;
}
