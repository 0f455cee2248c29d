#include "ofAppRunner.h"

#include <csignal>
#include <cstdlib>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"
#include "ofFrameCycle.h"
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
    state.window->initializeWindow();
    ofSeedRandom();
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
    // The receiver goes with the app; then everything counted and not said yet, the receive
    // path's, the getters' and the line writer's alike, however recently the last line went.
    delete app;
    ofReportWhatIsLeft();
}

int ofGetWidth() { return ofGetRunnerState().width; }

int ofGetHeight() { return ofGetRunnerState().height; }

int ofGetFrameNum() { return ofGetRunnerState().frameCount; }

void ofBackground(int r, int g, int b) {
    ofGetRunnerState().background = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
