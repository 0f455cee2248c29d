// A peer for the frame benchmarks: embertrail's scene as a creative coder would write it instead,
// plainly, on SDL2 with a compatibility OpenGL context in immediate mode. The same picture: an
// antialiased Catmull-Rom curve through the trail, the first trail circle as an antialiased
// outline and the others filled in the colour of the point before, the particles' red discs
// and the polyline through them, their jitter, and the status line in GLUT's 8 × 13 bitmap
// font (SDL has no bitmap font of its own; GLUT is asked for nothing but the glyphs).
//
// The sketch is setup, update and draw; the bench part below them puts the scene back before
// every update, as render_bench does with ours, and times the frames or leaves one picture on
// the screen:
//   sdl_peer frames TRAIL Q    prints "frame_seconds S", the median frame time
//   sdl_peer picture TRAIL Q   draws a few frames from a known seed, then holds the last one
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_scene.h"
#include "frame_clock.h"

namespace {

// ---- the sketch ----

struct Point {
    float x, y;
};

struct Particle {
    float x, y;
    float vx = 0, vy = 0;
};

const int width = 1024;
const int height = 768;
const int circleSides = 22;
const int curveSteps = 20;

std::vector<Point> trail;
std::vector<Particle> particles;
// The phone's tilt; q also sizes the trail's circles.
float tiltQ = 0;
float tiltW = 0;
float circleCos[circleSides];
float circleSin[circleSides];

float randomBetween(float low, float high) {
    return float(low + (high - low) * (std::rand() / (RAND_MAX + 1.0)));
}

unsigned char clampByte(int value) {
    return (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value);
}

void setup() {
    for (int k = 0; k < circleSides; ++k) {
        const float angle = float(k) * float(2 * M_PI) / circleSides;
        circleCos[k] = std::cos(angle);
        circleSin[k] = std::sin(angle);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void update() {
    for (Point& p : trail) {
        p.x += randomBetween(-3, 3);
        p.y += randomBetween(-3, 3);
        p.y += 20 * tiltQ;
        p.x += 20 * tiltW;
    }
    for (Particle& p : particles) {
        p.x += p.vx;
        p.y += p.vy;
        p.vx *= 0.59f;
        p.vy *= 0.59f;
        p.y += 20 * tiltQ;
        p.x += 20 * tiltW;
    }
    while (particles.size() > 600) particles.erase(particles.begin());
}

float catmullRom(float a, float b, float c, float d, float t) {
    return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t +
                   (3 * b - a - 3 * c + d) * t * t * t);
}

void circleVertices(float x, float y, float r) {
    for (int k = 0; k < circleSides; ++k) glVertex2f(x + r * circleCos[k], y + r * circleSin[k]);
}

void text(const char* line, float x, float y) {
    glRasterPos2f(x, y);
    for (const char* c = line; *c != '\0'; ++c) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, *c);
}

void draw() {
    glClearColor(1, 100 / 255.0f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glColor3ub(240, 0, 0);
    glBegin(GL_LINE_STRIP);
    for (std::size_t i = 3; i < trail.size(); ++i) {
        const Point &p0 = trail[i - 3], &p1 = trail[i - 2], &p2 = trail[i - 1], &p3 = trail[i];
        for (int k = 0; k < curveSteps; ++k) {
            const float t = float(k) / (curveSteps - 1);
            glVertex2f(catmullRom(p0.x, p1.x, p2.x, p3.x, t),
                       catmullRom(p0.y, p1.y, p2.y, p3.y, t));
        }
    }
    glEnd();

    const float radius = 200 * tiltQ;
    if (!trail.empty()) {
        glBegin(GL_LINE_LOOP);
        circleVertices(trail[0].x, trail[0].y, radius);
        glEnd();
    }
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    for (std::size_t i = 1; i < trail.size(); ++i) {
        const float y = trail[i - 1].y;
        glColor3ub(clampByte(int(y)), clampByte(int(0.25f * y)), 0);
        glBegin(GL_TRIANGLE_FAN);
        circleVertices(trail[i].x, trail[i].y, radius);
        glEnd();
    }

    glColor3ub(255, 0, 0);
    for (const Particle& p : particles) {
        glBegin(GL_TRIANGLE_FAN);
        circleVertices(p.x, p.y, 10);
        glEnd();
    }
    glColor3ub(240, 0, 0);
    glBegin(GL_LINE_STRIP);
    for (const Particle& p : particles) glVertex2f(p.x, p.y);
    glEnd();

    for (Particle& p : particles) {
        p.x += randomBetween(-2.25f, 2.25f);
        p.y += randomBetween(-2.25f, 2.25f);
    }

    text("listening for osc messages on port12345", 10, 20);
    text("mouse: 0.0000 0.0000", 430, 20);
}

// ---- the bench around it ----

std::vector<Point> sceneTrail;
std::vector<Particle> sceneParticles;
float sceneQ = 0;

void putSceneBack() {
    trail = sceneTrail;
    particles = sceneParticles;
    tiltQ = sceneQ;
    tiltW = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sdl_peer frames|picture TRAIL Q\n");
        return 2;
    }
    const bool picture = std::strcmp(argv[1], "picture") == 0;
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
        const benchscene::Position at = benchscene::trailPoint(i);
        sceneTrail.push_back({at.x, at.y});
    }
    for (const benchscene::Position& at : benchscene::particlePositions()) {
        sceneParticles.push_back({at.x, at.y});
    }
    sceneQ = float(std::atof(argv[3]));

    // The font's glyphs only; SDL makes the window and the context.
    int glutArguments = 1;
    glutInit(&glutArguments, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_peer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("sdl_peer", 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window == nullptr || SDL_GL_CreateContext(window) == nullptr) {
        std::fprintf(stderr, "sdl_peer: %s\n", SDL_GetError());
        return 1;
    }
    // No waiting for a vertical blank: ours does not wait for one either.
    SDL_GL_SetSwapInterval(0);
    setup();
    if (picture) std::srand(benchscene::pictureSeed);

    frameclock::FrameClock clock;
    int framesDrawn = 0;
    while (true) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return 0;
        }
        if (picture) {
            if (framesDrawn++ == frameclock::pictureFrames) frameclock::holdPicture();
        } else if (clock.tick()) {
            frameclock::reportAndExit(clock);
        }
        putSceneBack();
        update();
        draw();
        SDL_GL_SwapWindow(window);
    }
}
