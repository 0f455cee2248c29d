// Frame rendering under Xvfb: the real frame cycle and drawing path against a minimal
// hand-written OpenGL program that draws the same vertices in as few calls as it can, and
// where the frame of 600 particles and 2000 trail points goes, stage by stage.
//
// Run without arguments it starts a private Xvfb and runs itself once per scene and round,
// alternately as "ours" and as "raw", so that both meet the same machine load, and once per
// round as "stages"; each run prints the median time of its frames (or of each stage), and the
// median of the rounds' own ratios, ours over the other side's, makes the figure.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_scene.h"
#include "frame_clock.h"
#include "ofMain.h"
#include "statistics.h"
#include "summary.h"
#include "testApp.h"
#include "xsession.h"

namespace {
using statistics::median;

// A process of ours, of the minimal GL program or of the peer settles in one of two speeds for
// its whole run (about 27 or 35 ms at 600 + 2000, on every side alike). Each side's fastest
// round is one extreme of that: on the same code their ratio for the empty frame swung from
// 0.96x to 1.21x. Each row is the median of the rounds' own ratios instead, ours measured
// against the other side's run right beside it.
using statistics::medianOf;
using statistics::Pair;
using statistics::pairedRatio;

using Clock = std::chrono::steady_clock;
using frameclock::FrameClock;
using frameclock::reportAndExit;

struct Scene {
    const char* name;
    int trail;
    float q;
    bool particles;
    // Points the trail gains every frame until it is whole; 0: whole from the first frame.
    int grownPerFrame = 0;
};

const Scene scenes[] = {
    {"empty", 0, 0, false},
    {"600 particles", 0, 0, true},
    {"600 + 2000 trail, q=0.05", 2000, 0.05f, true},
    {"600 + 20000 trail, q=0.05", 20000, 0.05f, true},
    // Every trail circle has radius 0 until the first tilt arrives: nothing of them shows.
    {"600 + 20000 trail, q=0", 20000, 0, true},
    // Circles too small to cover a pixel but not on one point, so that no backend leaves them
    // out: against q=0, what leaving out the radius-0 circles saves.
    {"600 + 20000 trail, q=1e-6", 20000, 1e-6f, true},
};
// The memory rows' scenes, as the soak has them: no tilt yet, so every circle has radius 0 and
// the curve is the trail's whole cost. By 60000 points the driver's pools for one frame are at
// their bound, so that what a point adds past it is what the program keeps for it.
const Scene memoryScenes[] = {
    {"600 particles", 0, 0, true},
    {"600 + 60000 trail, q=0", 60000, 0, true},
    {"600 + 100000 trail, q=0", 100000, 0, true},
    // As a soak lays it down: one slow stroke across the screen, its points a fraction of a
    // pixel apart and wandering from the frame they join, grown over many frames so that the
    // driver meets every length of it; with a tilt its circles are drawn too. 2000 points a
    // frame stand for half a minute of a 60 Hz cursor.
    {"600 + 60000 grown, q=0", 60000, 0, true, 2000},
    {"600 + 60000 grown, q=0.05", 60000, 0.05f, true, 2000},
};
const int memorySceneCount = int(sizeof memoryScenes / sizeof memoryScenes[0]);
// Frames a memory run draws before it says its resident memory.
const int memoryFrames = 20;
const int breakdownScene = 2;
const int zeroRadiusScene = 4;
const int subPixelScene = 5;
// The scenes timed against the SDL2 peer too; the first is also the picture pair.
const int peerScenes[] = {2, 3};
const int sceneCount = int(sizeof scenes / sizeof scenes[0]);

// The points of a soak's stroke, the remote's line gesture on a 1024 x 768 screen.
std::vector<ofPoint> strokeOf(int count) {
    std::vector<ofPoint> trail;
    for (int i = 0; i < count; ++i) {
        const float along = float(i) / float(std::max(1, count - 1));
        trail.emplace_back(1024 * (0.2f + 0.6f * along), 768 * (0.7f - 0.4f * along), 0.0f);
    }
    return trail;
}

std::vector<ofPoint> trailOf(int count) {
    std::vector<ofPoint> trail;
    for (int i = 0; i < count; ++i) {
        const benchscene::Position at = benchscene::trailPoint(i);
        trail.emplace_back(at.x, at.y, 0.0f);
    }
    return trail;
}

std::vector<particle> particlesOf(bool present) {
    std::vector<particle> particles;
    if (!present) return particles;
    for (const benchscene::Position& at : benchscene::particlePositions()) {
        particles.emplace_back();
        particles.back().pos.set(at.x, at.y, 0);
    }
    return particles;
}

// The stages of a frame, in the order the frame cycle and the scene go through them.
enum Stage {
    updateStage,
    clearStage,
    curveStage,
    circlesStage,
    polylineStage,
    textStage,
    swapStage
};
const char* const stageNames[] = {
    "update", "clear", "antialiased curve", "trail circles and discs", "polyline", "text", "swap"};
const int stageCount = 7;

// Sits between the drawing calls and the OpenGL backend and has the driver finish each stage
// of the frame before the next one starts, so that each stage's time is its own: the drawing
// calls that make it, the backend's batching and the driver's rasterising. A stage ends where
// the kind of primitive changes, which in this scene is where the next element begins; the
// little work between two elements (the last circle's vertices, the particles' jitter) falls
// to the stage before. The curve comes first in this scene, so it starts with the frame.
class StageTimer : public ofRenderer {
public:
    //! Times the frames drawn through inner from the next update on.
    void wrap(ofRenderer& backend) { inner = &backend; }

    //! An update begins: the previous frame's swap has ended.
    void updateStarts() {
        const Clock::time_point now = Clock::now();
        if (framed) {
            spent[swapStage] = seconds(stageStart, now);
            for (int p = 0; p < stageCount; ++p) frames[p].push_back(spent[p]);
        }
        for (double& stage : spent) stage = 0;
        framed = true;
        current = updateStage;
        stageStart = now;
    }

    void beginFrame(const ofScreenSetup& screen, const ofFloatColor& clearColour) override {
        stageEnds(clearStage);
        inner->beginFrame(screen, clearColour);
        stageEnds(curveStage);
    }
    void drawPrimitive(ofPrimitiveType type, const ofPoint* vertices, std::size_t count,
                       const ofFloatColor& colour, bool antialiased) override {
        const Stage stage = type == ofPrimitiveType::lineStrip
                                ? (antialiased ? curveStage : polylineStage)
                                : circlesStage;
        stageEnds(stage);
        inner->drawPrimitive(type, vertices, count, colour, antialiased);
    }
    void drawText(const ofGlyph* glyphs, std::size_t count, const ofFloatColor& colour) override {
        stageEnds(textStage);
        inner->drawText(glyphs, count, colour);
    }
    void endFrame() override { stageEnds(swapStage); }

    //! The median seconds of each stage over the frames timed so far.
    std::vector<double> medianSeconds() const {
        std::vector<double> medians;
        for (const std::vector<double>& stage : frames) medians.push_back(median(stage));
        return medians;
    }

private:
    static double seconds(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    }
    // Finishes the current stage and starts next, unless next is the current one.
    void stageEnds(Stage next) {
        if (next == current) return;
        // The backend's endFrame sends what it still holds; the driver then draws all of it.
        if (current != updateStage) inner->endFrame();
        glFinish();
        const Clock::time_point now = Clock::now();
        spent[current] += seconds(stageStart, now);
        current = next;
        stageStart = now;
    }

    ofRenderer* inner = nullptr;
    bool framed = false;
    Stage current = updateStage;
    Clock::time_point stageStart;
    double spent[stageCount] = {};
    std::vector<double> frames[stageCount];
};

// The resident memory of this process, in bytes; 0 where /proc does not say.
long residentBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib * 1024;
}

// What a run of ours does: time its frames, time each stage of them, or draw a few frames
// from a known seed and leave the last one on the screen for a picture.
enum class Run { frames, stages, picture, memory };

// The program itself with the scene put back before every update, so that the frames drawn
// are alike however long the run. It never starts the OSC receiver: port 12345 belongs to
// the tests.
class SceneApp : public testApp {
public:
    SceneApp(const Scene& scene, Run run)
        : scenePoints(scene.grownPerFrame > 0 ? strokeOf(scene.trail) : trailOf(scene.trail)),
          sceneParticles(particlesOf(scene.particles)),
          sceneQ(scene.q),
          grownPerFrame(std::size_t(scene.grownPerFrame)),
          shownPoints(scene.grownPerFrame > 0 ? 0 : scenePoints.size()),
          run(run) {}

    void setup() override {
        ofBackground(255, 100, 0);
        if (run == Run::stages) {
            stages.wrap(ofGetCurrentRenderer());
            ofSetCurrentRenderer(&stages);
        }
        // After the runner's own seeding, which comes before setup.
        if (run == Run::picture) std::srand(benchscene::pictureSeed);
    }
    void update() override {
        if (run == Run::picture) {
            if (framesDrawn++ == frameclock::pictureFrames) frameclock::holdPicture();
        } else if (run == Run::memory) {
            if (shownPoints == scenePoints.size() && framesDrawn++ == memoryFrames) {
                std::printf("rss_bytes %ld\n", residentBytes());
                std::fflush(stdout);
                std::exit(0);
            }
        } else if (clock.tick()) {
            if (run == Run::stages) reportStages();
            reportAndExit(clock);
        }
        if (run == Run::stages) stages.updateStarts();
        if (grownPerFrame > 0) {
            // The points laid down go on wandering, as a soak's do, and the next ones join them.
            const std::size_t grown = std::min(scenePoints.size(), shownPoints + grownPerFrame);
            pts.insert(pts.end(), scenePoints.begin() + std::ptrdiff_t(shownPoints),
                       scenePoints.begin() + std::ptrdiff_t(grown));
            shownPoints = grown;
        } else {
            pts = scenePoints;
        }
        particles = sceneParticles;
        q = sceneQ;
        w = 0;
        testApp::update();
    }

private:
    void reportStages() {
        std::printf("stage_seconds");
        for (double seconds : stages.medianSeconds()) std::printf(" %.9f", seconds);
        std::printf("\n");
    }

    std::vector<ofPoint> scenePoints;
    std::vector<particle> sceneParticles;
    float sceneQ;
    std::size_t grownPerFrame;
    std::size_t shownPoints;
    Run run;
    int framesDrawn = 0;
    FrameClock clock;
    StageTimer stages;
};

int runOurs(const Scene& scene, Run run) {
    ofAppGlutWindow window("embertrail");
    ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    ofRunApp(new SceneApp(scene, run));
    return 0;
}

// The minimal program: the same vertices, worked out every frame as the scene could have
// moved, each kind sent in one call, the trail circles' colours as a colour array; like ours,
// it leaves out the circles of radius 0.
namespace raw {

const Scene* scene = nullptr;
std::vector<ofPoint> points;
std::vector<particle> particles;
std::vector<GLfloat> curve;
std::vector<GLfloat> outline;
std::vector<GLfloat> circles;
std::vector<GLubyte> circleColours;
std::vector<GLfloat> discs;
std::vector<GLfloat> polyline;
GLfloat unitX[22];
GLfloat unitY[22];
FrameClock clock;

GLubyte clampByte(int value) { return GLubyte(std::min(255, std::max(0, value))); }

void appendFan(std::vector<GLfloat>& out, float x, float y, float r) {
    for (int k = 1; k + 1 < 22; ++k) {
        const int corners[3] = {0, k, k + 1};
        for (int c : corners) {
            out.push_back(x + r * unitX[c]);
            out.push_back(y + r * unitY[c]);
        }
    }
}

void display() {
    if (clock.tick()) reportAndExit(clock);
    const int n = int(points.size());
    const float radius = 200 * scene->q;

    curve.clear();
    for (int i = 3; i < n; ++i) {
        const ofPoint &p0 = points[i - 3], &p1 = points[i - 2], &p2 = points[i - 1],
                      &p3 = points[i];
        for (int k = 0; k < 20; ++k) {
            const float t = float(k) / 19;
            const float t2 = t * t, t3 = t2 * t;
            curve.push_back(0.5f * (2 * p1.x + (p2.x - p0.x) * t +
                                    (2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x) * t2 +
                                    (3 * p1.x - p0.x - 3 * p2.x + p3.x) * t3));
            curve.push_back(0.5f * (2 * p1.y + (p2.y - p0.y) * t +
                                    (2 * p0.y - 5 * p1.y + 4 * p2.y - p3.y) * t2 +
                                    (3 * p1.y - p0.y - 3 * p2.y + p3.y) * t3));
        }
    }
    outline.clear();
    circles.clear();
    circleColours.clear();
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            for (int k = 0; k < 22; ++k) {
                outline.push_back(points[0].x + radius * unitX[k]);
                outline.push_back(points[0].y + radius * unitY[k]);
            }
            continue;
        }
        // A fan of radius 0 has every corner on its centre and covers no pixel: ours leaves
        // such circles out, and so does this, so that both do the same work.
        if (radius == 0) continue;
        appendFan(circles, points[i].x, points[i].y, radius);
        const float y = points[i - 1].y;
        const GLubyte colour[4] = {clampByte(int(y)), clampByte(int(0.25 * double(y))), 0, 255};
        for (int v = 0; v < 60; ++v) circleColours.insert(circleColours.end(), colour, colour + 4);
    }
    discs.clear();
    polyline.clear();
    for (const particle& p : particles) {
        appendFan(discs, p.pos.x, p.pos.y, 10);
        polyline.push_back(p.pos.x);
        polyline.push_back(p.pos.y);
    }

    glViewport(0, 0, 1024, 768);
    glClearColor(1, 100 / 255.0f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);

    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(240 / 255.0f, 0, 0, 1);
    if (!curve.empty()) {
        glVertexPointer(2, GL_FLOAT, 0, curve.data());
        glDrawArrays(GL_LINE_STRIP, 0, GLsizei(curve.size() / 2));
    }
    if (!outline.empty()) {
        glVertexPointer(2, GL_FLOAT, 0, outline.data());
        glDrawArrays(GL_LINE_LOOP, 0, 22);
    }
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);

    if (!circles.empty()) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, circleColours.data());
        glVertexPointer(2, GL_FLOAT, 0, circles.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(circles.size() / 2));
        glDisableClientState(GL_COLOR_ARRAY);
    }
    glColor4f(1, 0, 0, 1);
    if (!discs.empty()) {
        glVertexPointer(2, GL_FLOAT, 0, discs.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(discs.size() / 2));
    }
    glColor4f(240 / 255.0f, 0, 0, 1);
    if (!polyline.empty()) {
        glVertexPointer(2, GL_FLOAT, 0, polyline.data());
        glDrawArrays(GL_LINE_STRIP, 0, GLsizei(polyline.size() / 2));
    }
    glDisableClientState(GL_VERTEX_ARRAY);

    glRasterPos2f(10, 20);
    glutBitmapString(GLUT_BITMAP_8_BY_13, reinterpret_cast<const unsigned char*>(
                                              "listening for osc messages on port12345"));
    glRasterPos2f(430, 20);
    glutBitmapString(GLUT_BITMAP_8_BY_13,
                     reinterpret_cast<const unsigned char*>("mouse: 0.0000 0.0000"));
    glutSwapBuffers();
}

void idle() { glutPostRedisplay(); }

int run(const Scene& chosen) {
    scene = &chosen;
    points = trailOf(chosen.trail);
    particles = particlesOf(chosen.particles);
    for (int k = 0; k < 22; ++k) {
        const double angle = k * 2 * M_PI / 22;
        unitX[k] = float(std::cos(angle));
        unitY[k] = float(std::sin(angle));
    }
    static char programName[] = "render_bench";
    static char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
    glutInit(&argumentCount, arguments);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(1024, 768);
    glutCreateWindow("");
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 768, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}

}  // namespace raw

// Runs command on display; what it printed up to its end, or up to a line holding until when
// given, or nothing when it failed or took longer than seconds. With a picture, the screen is
// captured (and saved as savePng, when given) once until has been printed, before the program
// is ended.
std::string runChild(const xsession::XvfbSession& xvfb, const std::vector<std::string>& command,
                     const char* until = nullptr, xsession::Screenshot* picture = nullptr,
                     const std::string& savePng = "") {
    int output[2];
    if (pipe(output) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        std::vector<char*> arguments;
        for (const std::string& argument : command) {
            arguments.push_back(const_cast<char*>(argument.c_str()));
        }
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    close(output[1]);
    std::string text;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    char buffer[256];
    while (Clock::now() < deadline) {
        if (until != nullptr && text.find(until) != std::string::npos) break;
        pollfd waiting{output[0], POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0) continue;
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, std::size_t(got));
    }
    if (picture != nullptr && until != nullptr && text.find(until) != std::string::npos) {
        *picture = xvfb.capture();
        if (!savePng.empty()) xvfb.shell(std::string(EMBERTRAIL_SCREENSHOT) + " '" + savePng + "'");
    }
    close(output[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return text;
}

// This program again, as "mode scene".
std::vector<std::string> ownRun(const char* mode, int scene) {
    return {"/proc/self/exe", mode, std::to_string(scene)};
}

#ifdef EMBERTRAIL_SDL_PEER
// The SDL2 peer on a scene, as "frames" or "picture".
std::vector<std::string> peerRun(const char* mode, int scene) {
    char q[32];
    std::snprintf(q, sizeof q, "%.9g", double(scenes[scene].q));
    return {EMBERTRAIL_SDL_PEER, mode, std::to_string(scenes[scene].trail), q};
}
#endif

// The median frame time a child reported, or -1.
double frameSecondsOf(const std::string& output) {
    const std::size_t at = output.find("frame_seconds ");
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + 14);
}

// The frame times of two runs made one after the other, a's first when aFirst: (a's, b's).
std::pair<double, double> framesSideBySide(const xsession::XvfbSession& xvfb,
                                           const std::vector<std::string>& a,
                                           const std::vector<std::string>& b, bool aFirst) {
    const double first = frameSecondsOf(runChild(xvfb, aFirst ? a : b));
    const double second = frameSecondsOf(runChild(xvfb, aFirst ? b : a));
    return aFirst ? std::pair{first, second} : std::pair{second, first};
}

// The median time of each stage a child reported, or nothing.
std::vector<double> stageSecondsOf(const std::string& output) {
    const std::string tag = "stage_seconds ";
    const std::size_t at = output.find(tag);
    if (at == std::string::npos) return {};
    std::vector<double> stages;
    const char* next = output.c_str() + at + tag.size();
    for (int p = 0; p < stageCount; ++p) {
        char* end = nullptr;
        stages.push_back(std::strtod(next, &end));
        if (end == next) return {};
        next = end;
    }
    return stages;
}

#ifdef EMBERTRAIL_SDL_PEER
// The share of pixels that differ between two pictures of one size; 1 when the sizes differ.
double differingShare(const xsession::Screenshot& a, const xsession::Screenshot& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() ||
        a.width == 0) {
        return 1;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2])
            ++differing;
    }
    return double(differing) / double(a.width * a.height);
}
#endif

// The frame against the SDL2 peer's at each of its scenes, and a picture of each drawing the
// first of them, from one seed, saved under the build folder and compared pixel by pixel.
void peerRows(const xsession::XvfbSession& xvfb,
              const std::vector<std::vector<Pair>>& besidePeer) {
#ifdef EMBERTRAIL_SDL_PEER
    for (const int s : peerScenes) {
        const double ratio = pairedRatio(besidePeer[s]);
        const std::string figure = std::string("frame vs SDL2 peer, ") + scenes[s].name;
        if (ratio <= 0) {
            benchsummary::row(figure, "failed", "-", "-", "<= 1x", "no");
            continue;
        }
        benchsummary::row(
            figure, benchsummary::duration(medianOf(besidePeer[s], &Pair::measured)),
            "peer " + benchsummary::duration(medianOf(besidePeer[s], &Pair::reference)),
            benchsummary::times(ratio), "<= 1x", benchsummary::yesNo(ratio <= 1));
    }
    const int s = peerScenes[0];
    const std::string folder = EMBERTRAIL_PICTURES;
    mkdir(folder.c_str(), 0755);
    const std::string base = folder + "/600-" + std::to_string(scenes[s].trail);
    xsession::Screenshot mine, theirs;
    const std::string oursSaid =
        runChild(xvfb, ownRun("picture", s), "picture_shown", &mine, base + "-ours.png");
    const std::string peerSaid =
        runChild(xvfb, peerRun("picture", s), "picture_shown", &theirs, base + "-sdl-peer.png");
    const std::string figure = std::string("picture vs SDL2 peer, ") + scenes[s].name;
    if (mine.width == 0 || theirs.width == 0) {
        benchsummary::row(figure, "no picture", "-", "-", "<= 1 % pixels differ", "no");
        return;
    }
    const double share = differingShare(mine, theirs);
    char differ[48];
    std::snprintf(differ, sizeof differ, "%.2f %% differ", 100 * share);
    std::printf("pictures: %s-ours.png, %s-sdl-peer.png\n", base.c_str(), base.c_str());
    benchsummary::row(figure, differ, "pixels of " + base.substr(base.rfind('/') + 1) + "-*.png",
                      "-", "<= 1 % pixels differ", benchsummary::yesNo(share <= 0.01));
#else
    (void)xvfb;
    (void)besidePeer;
    benchsummary::row("frame vs SDL2 peer", "not built", "SDL2 not installed", "-", "<= 1x", "no");
#endif
}

// The resident memory of ours drawing each memory scene, the median of a few runs, and what a
// trail point adds to it. Past 60000 points what the driver holds for a frame has reached its
// bound, so that the second row is what the program keeps for each point; the first also holds
// that bound, spread over the points. The grown rows are the soak's: what the driver kept for
// the longest backlog of flushes it met, spread over the points.
void memoryRows(const xsession::XvfbSession& xvfb) {
    const int runs = 3;
    std::vector<double> resident;
    for (int s = 0; s < memorySceneCount; ++s) {
        std::vector<double> each;
        for (int run = 0; run < runs; ++run) {
            const std::string output = runChild(xvfb, ownRun("memory", s));
            const std::size_t at = output.find("rss_bytes ");
            if (at != std::string::npos) each.push_back(std::atof(output.c_str() + at + 10));
        }
        resident.push_back(each.empty() ? -1 : median(each));
        std::printf("memory %-28s %8.1f MiB\n", memoryScenes[s].name, resident.back() / 1048576);
    }
    const double mostBytesPerPoint = 400;
    const std::string goal = "<= " + benchsummary::figure(mostBytesPerPoint, "B");
    if (resident[0] <= 0 || resident[1] <= 0 || resident[2] <= 0) {
        benchsummary::row("memory per trail point", "failed", "-", "-", goal, "no");
        return;
    }
    const double points1 = memoryScenes[1].trail;
    const double points2 = memoryScenes[2].trail;
    benchsummary::row("memory per trail point, 60000 over none",
                      benchsummary::figure((resident[1] - resident[0]) / points1, "B"),
                      "RSS " + benchsummary::figure(resident[1] / 1048576, "MiB"), "-", "report",
                      "-");
    const double perPoint = (resident[2] - resident[1]) / (points2 - points1);
    benchsummary::row("memory per trail point, 60000 to 100000",
                      benchsummary::figure(perPoint, "B"),
                      "RSS " + benchsummary::figure(resident[2] / 1048576, "MiB"), "-", goal,
                      benchsummary::yesNo(perPoint <= mostBytesPerPoint));
    // What a trail grown over frames, as a soak grows it, keeps for each point.
    for (int grown : {3, 4}) {
        const std::string tilt = memoryScenes[grown].q > 0 ? "tilted" : "untilted";
        const std::string name = "memory per trail point, 60000 grown over none, " + tilt;
        if (resident[grown] <= 0) {
            benchsummary::row(name, "failed", "-", "-", goal, "no");
            continue;
        }
        const double grownPerPoint = (resident[grown] - resident[0]) / memoryScenes[grown].trail;
        benchsummary::row(name, benchsummary::figure(grownPerPoint, "B"),
                          "RSS " + benchsummary::figure(resident[grown] / 1048576, "MiB"), "-",
                          goal, benchsummary::yesNo(grownPerPoint <= mostBytesPerPoint));
    }
}

int drive(int rounds) {
    xsession::XvfbSession xvfb;
    // Each scene's rounds, in order: ours beside the minimal GL program, and beside the peer.
    std::vector<std::vector<Pair>> besideMinimal(sceneCount), besidePeer(sceneCount);
    std::vector<std::vector<double>> circleStage(sceneCount);
    std::vector<std::vector<double>> stageSeconds(stageCount);
    std::vector<double> stageFrames;
    // The scenes without a trail draw a frame of a millisecond or a few, which one slow moment
    // of the host moves by a fifth; a run of them takes a third of a second, so they are given
    // three times the rounds, and each ratio more rounds to settle.
    const int shortSceneRounds = 3 * rounds;
    for (int round = 0; round < shortSceneRounds; ++round) {
        for (int s = 0; s < sceneCount; ++s) {
            if (round >= rounds && scenes[s].trail > 0) continue;
            // Which one goes first alternates, so that a drift in the load favours neither.
            const bool oursFirst = (round + s) % 2 == 0;
            const auto [o, r] =
                framesSideBySide(xvfb, ownRun("ours", s), ownRun("raw", s), oursFirst);
            besideMinimal[s].push_back({o, r});
            std::printf("round %d %-28s ours %8.2f ms  minimal GL %8.2f ms\n", round + 1,
                        scenes[s].name, o * 1e3, r * 1e3);
            std::fflush(stdout);
#ifdef EMBERTRAIL_SDL_PEER
            if (std::find(std::begin(peerScenes), std::end(peerScenes), s) ==
                std::end(peerScenes)) {
                continue;
            }
            // Ours again, right beside the peer, in the other order from the pair above.
            const auto [mine, theirs] =
                framesSideBySide(xvfb, ownRun("ours", s), peerRun("frames", s), !oursFirst);
            besidePeer[s].push_back({mine, theirs});
            std::printf("round %d %-28s ours %8.2f ms  SDL2 peer  %8.2f ms\n", round + 1,
                        scenes[s].name, mine * 1e3, theirs * 1e3);
            std::fflush(stdout);
#endif
        }
        if (round >= rounds) continue;
        // The trail circles' stage alone, with 20000 circles of radius 0 and of radius 1e-6:
        // the curve's antialiasing takes most of those frames, so what drawing the circles of
        // radius 0 would cost shows here and hardly in the frame.
        for (const int s : {zeroRadiusScene, subPixelScene}) {
            const std::vector<double> stages = stageSecondsOf(runChild(xvfb, ownRun("stages", s)));
            if (!stages.empty()) circleStage[s].push_back(stages[circlesStage]);
        }
        const std::string output = runChild(xvfb, ownRun("stages", breakdownScene));
        const std::vector<double> stages = stageSecondsOf(output);
        const double frame = frameSecondsOf(output);
        if (stages.empty() || frame <= 0) continue;
        for (int p = 0; p < stageCount; ++p) stageSeconds[p].push_back(stages[p]);
        stageFrames.push_back(frame);
        std::printf("round %d stages of %s, each finished apart: frame %.2f ms\n", round + 1,
                    scenes[breakdownScene].name, frame * 1e3);
        std::fflush(stdout);
    }
    for (int s = 0; s < sceneCount; ++s) {
        const double ratio = pairedRatio(besideMinimal[s]);
        const std::string figure = std::string("frame, ") + scenes[s].name;
        if (ratio <= 0) {
            benchsummary::row(figure, "failed", "-", "-", "<= 1.15x", "no");
            continue;
        }
        benchsummary::row(
            figure, benchsummary::duration(medianOf(besideMinimal[s], &Pair::measured)),
            "minimal GL " + benchsummary::duration(medianOf(besideMinimal[s], &Pair::reference)),
            benchsummary::times(ratio), "<= 1.15x", benchsummary::yesNo(ratio <= 1.15));
    }
    peerRows(xvfb, besidePeer);
    memoryRows(xvfb);
    // The rows below set ours in one scene against ours in another, round by round; the rounds
    // that every scene has are the first ones.
    const auto eachRound = [&](auto pairOfRound) {
        std::vector<Pair> pairs;
        for (int round = 0; round < rounds; ++round) pairs.push_back(pairOfRound(round));
        return pairs;
    };
    const auto frameOf = [&](int s, int round) {
        return round < int(besideMinimal[s].size()) ? besideMinimal[s][round].measured : 0.0;
    };
    // The cost each trail point adds, over the scene without a trail, at 20000 and at 2000.
    const std::vector<Pair> perPoint = eachRound([&](int round) {
        const double base = frameOf(1, round);
        if (base <= 0 || frameOf(2, round) <= 0 || frameOf(3, round) <= 0) return Pair{};
        return Pair{(frameOf(3, round) - base) / 20000, (frameOf(2, round) - base) / 2000};
    });
    const double linearity = pairedRatio(perPoint);
    if (linearity > 0) {
        benchsummary::row("frame cost per trail point, 20000 vs 2000",
                          benchsummary::duration(medianOf(perPoint, &Pair::measured)),
                          "at 2000 " + benchsummary::duration(medianOf(perPoint, &Pair::reference)),
                          benchsummary::times(linearity), "<= 1.15x (linear)",
                          benchsummary::yesNo(linearity <= 1.15));
    }
    const std::vector<Pair> leftOut = eachRound([&](int round) {
        return Pair{frameOf(zeroRadiusScene, round), frameOf(subPixelScene, round)};
    });
    const double leftOutRatio = pairedRatio(leftOut);
    if (leftOutRatio > 0) {
        benchsummary::row("leaving out 20000 radius-0 circles",
                          benchsummary::duration(medianOf(leftOut, &Pair::measured)),
                          "drawn " + benchsummary::duration(medianOf(leftOut, &Pair::reference)),
                          benchsummary::times(leftOutRatio), "report", "-");
    }
    const double zeroCircles = median(circleStage[zeroRadiusScene]);
    const double tinyCircles = median(circleStage[subPixelScene]);
    if (zeroCircles > 0 && tinyCircles > 0) {
        benchsummary::row("trail circles stage, 20000 radius-0 circles",
                          benchsummary::duration(zeroCircles),
                          "radius 1e-6 " + benchsummary::duration(tinyCircles),
                          benchsummary::times(zeroCircles / tinyCircles), "<= 0.5x (left out)",
                          benchsummary::yesNo(zeroCircles <= 0.5 * tinyCircles));
    }
    // Where the frame goes, as shares of a frame whose stages were each finished before the next
    // began; that frame is longer than the plain one, whose stages overlap in the driver.
    const double stageFrame = median(stageFrames);
    const double plainFrame = medianOf(besideMinimal[breakdownScene], &Pair::measured);
    if (stageFrame > 0 && plainFrame > 0) {
        benchsummary::row("frame, 600 + 2000, stages finished apart",
                          benchsummary::duration(stageFrame),
                          "plain " + benchsummary::duration(plainFrame),
                          benchsummary::times(stageFrame / plainFrame), "report", "-");
        for (int p = 0; p < stageCount; ++p) {
            const double seconds = median(stageSeconds[p]);
            char share[32];
            std::snprintf(share, sizeof share, "%.1f %%", 100 * seconds / stageFrame);
            benchsummary::row(std::string("frame share: ") + stageNames[p], share,
                              benchsummary::duration(seconds), "-", "report", "-");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        const int s = std::atoi(argv[2]);
        if (s < 0 || s >= std::max(sceneCount, memorySceneCount)) return 2;
        if (std::strcmp(argv[1], "memory") == 0 && s < memorySceneCount)
            return runOurs(memoryScenes[s], Run::memory);
        if (s >= sceneCount) return 2;
        if (std::strcmp(argv[1], "ours") == 0) return runOurs(scenes[s], Run::frames);
        if (std::strcmp(argv[1], "stages") == 0) return runOurs(scenes[s], Run::stages);
        if (std::strcmp(argv[1], "picture") == 0) return runOurs(scenes[s], Run::picture);
        if (std::strcmp(argv[1], "raw") == 0) return raw::run(scenes[s]);
        if (std::strcmp(argv[1], "memory") == 0 && s < memorySceneCount)
            return runOurs(memoryScenes[s], Run::memory);
    }
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    try {
        return drive(rounds);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "render_bench: %s\n", failure.what());
        benchsummary::row("frame rendering", "no Xvfb", "-", "-", "<= 1.15x", "no");
        return 1;
    }
}
