// Frame rendering under Xvfb: the real frame cycle and drawing path against a minimal
// hand-written OpenGL program that draws the same vertices in as few calls as it can, and
// where the frame of 600 particles and 2000 trail points goes, stage by stage.
//
// Run without arguments it starts a private Xvfb and runs itself once per scene and round,
// alternately as "ours" and as "raw", so that both meet the same machine load, and once per
// round as "stages"; each run prints the median time of its frames (or of each stage), and the
// rounds' medians make the figure.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "ofMain.h"
#include "statistics.h"
#include "summary.h"
#include "testApp.h"
#include "xsession.h"

namespace {
using statistics::median;

using Clock = std::chrono::steady_clock;

struct Scene {
    const char* name;
    int trail;
    float q;
    bool particles;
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
const int breakdownScene = 2;
const int zeroRadiusScene = 4;
const int subPixelScene = 5;
const int sceneCount = int(sizeof scenes / sizeof scenes[0]);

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
    std::mt19937 generator(600);
    std::uniform_real_distribution<float> x(20, 1004);
    std::uniform_real_distribution<float> y(40, 748);
    particles.resize(600);
    for (particle& p : particles) p.pos.set(x(generator), y(generator), 0);
    return particles;
}

// Frame times after the first few, which carry the start-up and the switch to full screen.
class FrameClock {
public:
    //! Notes the start of a frame; true once enough frames have been timed.
    bool tick() {
        const Clock::time_point now = Clock::now();
        if (seen++ > warmUpFrames)
            intervals.push_back(std::chrono::duration<double>(now - last).count());
        last = now;
        if (intervals.empty()) return false;
        double timed = 0;
        for (double interval : intervals) timed += interval;
        return (intervals.size() >= minimumFrames && timed >= budgetSeconds) ||
               intervals.size() >= maximumFrames;
    }
    double medianSeconds() const { return median(intervals); }

private:
    static constexpr int warmUpFrames = 8;
    static constexpr std::size_t minimumFrames = 8;
    static constexpr std::size_t maximumFrames = 200;
    static constexpr double budgetSeconds = 1.0;
    int seen = 0;
    Clock::time_point last;
    std::vector<double> intervals;
};

void reportAndExit(FrameClock& clock) {
    std::printf("frame_seconds %.9f\n", clock.medianSeconds());
    std::fflush(stdout);
    std::exit(0);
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

// The program itself with the scene put back before every update, so that the frames drawn
// are alike however long the run. It never starts the OSC receiver: port 12345 belongs to
// the tests.
class SceneApp : public testApp {
public:
    SceneApp(const Scene& scene, bool timeStages)
        : scenePoints(trailOf(scene.trail)),
          sceneParticles(particlesOf(scene.particles)),
          sceneQ(scene.q),
          timeStages(timeStages) {}

    void setup() override {
        ofBackground(255, 100, 0);
        if (timeStages) {
            stages.wrap(ofGetCurrentRenderer());
            ofSetCurrentRenderer(&stages);
        }
    }
    void update() override {
        if (clock.tick()) {
            if (timeStages) reportStages();
            reportAndExit(clock);
        }
        if (timeStages) stages.updateStarts();
        pts = scenePoints;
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
    bool timeStages;
    FrameClock clock;
    StageTimer stages;
};

int runOurs(const Scene& scene, bool timeStages) {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    ofRunApp(new SceneApp(scene, timeStages));
    return 0;
}

// The minimal program: the same vertices, worked out every frame as the scene could have
// moved, each kind sent in one call, the trail circles' colours as a colour array.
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

// Runs this program again as "mode scene" on display; what it printed, or nothing when it
// failed or took too long.
std::string runChild(const std::string& display, const char* mode, int scene) {
    int output[2];
    if (pipe(output) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        const std::string sceneText = std::to_string(scene);
        execl("/proc/self/exe", "render_bench", mode, sceneText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string text;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    char buffer[256];
    while (Clock::now() < deadline) {
        pollfd waiting{output[0], POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0) continue;
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, std::size_t(got));
    }
    close(output[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return text;
}

// The median frame time a child reported, or -1.
double frameSecondsOf(const std::string& output) {
    const std::size_t at = output.find("frame_seconds ");
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + 14);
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

int drive(int rounds) {
    xsession::XvfbSession xvfb;
    std::vector<std::vector<double>> ours(sceneCount), minimal(sceneCount);
    std::vector<std::vector<double>> stageSeconds(stageCount);
    std::vector<double> stageFrames;
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < sceneCount; ++s) {
            // Which one goes first alternates, so that a drift in the load favours neither.
            const bool oursFirst = (round + s) % 2 == 0;
            const double first =
                frameSecondsOf(runChild(xvfb.display(), oursFirst ? "ours" : "raw", s));
            const double second =
                frameSecondsOf(runChild(xvfb.display(), oursFirst ? "raw" : "ours", s));
            const double o = oursFirst ? first : second;
            const double r = oursFirst ? second : first;
            if (o > 0) ours[s].push_back(o);
            if (r > 0) minimal[s].push_back(r);
            std::printf("round %d %-28s ours %8.2f ms  minimal GL %8.2f ms\n", round + 1,
                        scenes[s].name, o * 1e3, r * 1e3);
            std::fflush(stdout);
        }
        const std::string output = runChild(xvfb.display(), "stages", breakdownScene);
        const std::vector<double> stages = stageSecondsOf(output);
        const double frame = frameSecondsOf(output);
        if (stages.empty() || frame <= 0) continue;
        for (int p = 0; p < stageCount; ++p) stageSeconds[p].push_back(stages[p]);
        stageFrames.push_back(frame);
        std::printf("round %d stages of %s, each finished apart: frame %.2f ms\n", round + 1,
                    scenes[breakdownScene].name, frame * 1e3);
        std::fflush(stdout);
    }
    std::vector<double> oursMedian(sceneCount);
    for (int s = 0; s < sceneCount; ++s) {
        const double o = median(ours[s]);
        const double r = median(minimal[s]);
        oursMedian[s] = o;
        const std::string figure = std::string("frame, ") + scenes[s].name;
        if (o <= 0 || r <= 0) {
            benchsummary::row(figure, "failed", "-", "-", "<= 1.15x", "no");
            continue;
        }
        benchsummary::row(figure, benchsummary::duration(o),
                          "minimal GL " + benchsummary::duration(r), benchsummary::times(o / r),
                          "<= 1.15x", benchsummary::yesNo(o <= 1.15 * r));
    }
    // The cost each trail point adds, over the scene without a trail, at 2000 and at 20000.
    const double base = oursMedian[1];
    if (base > 0 && oursMedian[2] > 0 && oursMedian[3] > 0) {
        const double short_ = (oursMedian[2] - base) / 2000;
        const double long_ = (oursMedian[3] - base) / 20000;
        benchsummary::row(
            "frame cost per trail point, 20000 vs 2000", benchsummary::duration(long_),
            "at 2000 " + benchsummary::duration(short_), benchsummary::times(long_ / short_),
            "<= 1.15x (linear)", benchsummary::yesNo(long_ <= 1.15 * short_));
    }
    const double skipped = oursMedian[zeroRadiusScene];
    const double drawn = oursMedian[subPixelScene];
    if (skipped > 0 && drawn > 0) {
        benchsummary::row("leaving out 20000 radius-0 circles", benchsummary::duration(skipped),
                          "drawn " + benchsummary::duration(drawn),
                          benchsummary::times(skipped / drawn), "report", "-");
    }
    // Where the frame goes, as shares of a frame whose stages were each finished before the next
    // began; that frame is longer than the plain one, whose stages overlap in the driver.
    const double stageFrame = median(stageFrames);
    const double plainFrame = oursMedian[breakdownScene];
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
        if (s < 0 || s >= sceneCount) return 2;
        if (std::strcmp(argv[1], "ours") == 0) return runOurs(scenes[s], false);
        if (std::strcmp(argv[1], "stages") == 0) return runOurs(scenes[s], true);
        if (std::strcmp(argv[1], "raw") == 0) return raw::run(scenes[s]);
    }
    int rounds = 5;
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
