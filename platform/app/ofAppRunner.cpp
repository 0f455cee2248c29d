#include "ofAppRunner.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"
#include "ofFrameCycle.h"
#include "ofFrameInputSeam.h"
#include "ofFrameSaver.h"
#include "ofReporter.h"
#include "ofStandardOutput.h"
#include "ofUtils.h"

namespace {
// A software OpenGL driver allocates and frees the same few megabytes of vertex and tile memory
// every frame. By default glibc hands the top of the heap back to the kernel as soon as that
// much lies free, so each frame faulted its memory in again, page by page: a third of the frame
// time with a 2000-point trail under llvmpipe. The allocator keeps up to this much instead, and
// serves blocks this large from the heap rather than mapping each one afresh.
void keepFrameMemory() {
#if defined(__GLIBC__)
    const int keptFreeBytes = 64 << 20;
    const int largestHeapBlock = 8 << 20;
    mallopt(M_TRIM_THRESHOLD, keptFreeBytes);
    mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
#endif
}

// The frame cycle of the window ofSetupOpenGL started, which the window reports to from its
// creation on. Kept beside the runner's state rather than in it, as the cycle works on that.
std::unique_ptr<ofFrameCycle>& runnerFrameCycle() {
    static std::unique_ptr<ofFrameCycle> cycle;
    return cycle;
}

// Likewise the frame input and the frame saver, which the state points to once they are set.
ofFrameInputSeam& runnerFrameInput() {
    static ofFrameInputSeam seam;
    return seam;
}

std::unique_ptr<ofFrameSaver>& runnerFrameSaver() {
    static std::unique_ptr<ofFrameSaver> saver;
    return saver;
}

// The signal that asked the program to end, or 0. Written by the handler on whichever thread
// the kernel chose, read by the main thread; lock-free, so safe in a handler.
std::atomic<int> endingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Does nothing but note the signal: the exit path takes locks and frees memory, which a
// handler must not. The next idle turn takes it: within a frame, or a capped frame's pause.
void noteEndingSignal(int signal) { endingSignal.store(signal); }

// systemctl stop (SIGTERM), Ctrl-C (SIGINT) and a terminal that hangs up (SIGHUP) end the
// program through the exit path, as Escape does, so that the last second's counts are said.
// One that is ignored (nohup) stays ignored.
void takeEndingSignals() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction noted {};
        noted.sa_handler = noteEndingSignal;
        sigemptyset(&noted.sa_mask);
        noted.sa_flags = SA_RESTART;
        sigaction(signal, &noted, nullptr);
    }
}
}  // namespace

ofRunnerState& ofGetRunnerState() {
    static ofRunnerState state;
    return state;
}

void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode) {
    // Process-wide, so set before the window's GL driver allocates anything.
    keepFrameMemory();
    // A reader that closes the program's output pipe, or an X server that goes away, must not
    // end the program unsaid: the write fails instead, and the writer says so.
    std::signal(SIGPIPE, SIG_IGN);
    ofRunnerState& state = ofGetRunnerState();
    state.window = window;
    std::unique_ptr<ofFrameCycle>& cycle = runnerFrameCycle();
    cycle = std::make_unique<ofFrameCycle>(state, *window);
    window->setupOpenGL(*cycle, w, h, screenMode);
}

void ofRunApp(ofBaseApp* app) {
    ofRunnerState& state = ofGetRunnerState();
    state.app = app;
    app->mouseX = 0;
    app->mouseY = 0;
    std::atexit(ofExitCallback);
    takeEndingSignals();
    state.window->initializeWindow();
    if (state.chosenSeed) {
        state.seed = *state.chosenSeed;
        ofSeedRandom(state.seed);
    } else {
        state.seed = ofSeedRandom();
    }
    ofResetElapsedTimeCounter();
    state.window->runAppViaInfiniteLoop();
}

void ofExitCallback() {
    ofRunnerState& state = ofGetRunnerState();
    // This platform starts no sound, movie or image facilities, so there is nothing else to close.
    if (state.app == nullptr) return;
    ofBaseApp* app = state.app;
    state.app = nullptr;
    app->exit();
    // The receiver goes with the app.
    delete app;
    // A recording's end says how many frames it ran; the pictures still waiting are written.
    if (state.input != nullptr) state.input->end(state.frameCount);
    if (state.frameSaver != nullptr) state.frameSaver->finish();
    // Then everything counted and not said yet, the receive path's, the getters' and the line
    // writer's alike, however recently the last line went.
    ofReportWhatIsLeft();
}

void ofEndIfSignalled() {
    const int signal = endingSignal.load();
    if (signal == 0) return;
    ofExitCallback();
    // Then ended by the signal itself, as before: a shell and systemd see what they saw.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    std::_Exit(128 + signal);
}

void ofSetScreenWall(ofScreenWall* wall, int tileWidth, int tileHeight) {
    ofRunnerState& state = ofGetRunnerState();
    state.wall = wall;
    state.tile = wall->tile();
    state.width = tileWidth * state.tile.columns;
    state.height = tileHeight * state.tile.rows;
}

void ofSetRandomSeed(std::uint32_t seed) { ofGetRunnerState().chosenSeed = seed; }

void ofSetFrameInputSource(std::unique_ptr<ofFrameInputSource> source) {
    ofFrameInputSeam& seam = runnerFrameInput();
    seam.setSource(std::move(source));
    ofGetRunnerState().input = seam.active() ? &seam : nullptr;
}

void ofAddFrameInputSink(std::unique_ptr<ofFrameInputSink> sink) {
    runnerFrameInput().addSink(std::move(sink));
}

void ofSetFrameSaver(std::unique_ptr<ofFrameSaver> saver) {
    runnerFrameSaver() = std::move(saver);
    ofGetRunnerState().frameSaver = runnerFrameSaver().get();
}

int ofGetWidth() { return ofGetRunnerState().width; }

int ofGetHeight() { return ofGetRunnerState().height; }

int ofGetFrameNum() { return ofGetRunnerState().frameCount; }

void ofSetFrameRate(int fps) { ofGetRunnerState().frameRate = fps > 0 ? fps : 0; }

void ofBackground(int r, int g, int b) {
    ofGetRunnerState().background = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
