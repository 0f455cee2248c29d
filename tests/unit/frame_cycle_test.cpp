// The runner's frame cycle and input dispatch, driven without a window.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ofAppBaseWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofFrameCycle.h"
#include "ofFrameInputSeam.h"
#include "ofRecordingRenderer.h"
#include "ofScreenSetup.h"
#include "ofScreenWall.h"
#include "ofWallFrameInput.h"

namespace {

std::string call(const std::string& name, int a, int b) {
    return name + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}
std::string call(const std::string& name, int a, int b, int c) {
    return name + "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")";
}

// Every call the runner makes, on the application and on the window, in one log.
struct Log {
    std::vector<std::string> calls;
    void add(const std::string& entry) { calls.push_back(entry); }
};

class LoggingApp : public ofBaseApp {
public:
    explicit LoggingApp(Log& log) : log(log) {}
    void setup() override { log.add("setup"); }
    void update() override { log.add("update"); }
    void draw() override { log.add("draw"); }
    void windowResized(int w, int h) override {
        log.add(call("windowResized", w, h) + " size " + call("", ofGetWidth(), ofGetHeight()));
    }
    void keyPressed(int key) override { log.add("keyPressed(" + std::to_string(key) + ")"); }
    void keyReleased(int key) override { log.add("keyReleased(" + std::to_string(key) + ")"); }
    void mouseMoved(int x, int y) override { log.add(call("mouseMoved", x, y)); }
    void mouseDragged(int x, int y, int b) override { log.add(call("mouseDragged", x, y, b)); }
    void mousePressed(int x, int y, int b) override { log.add(call("mousePressed", x, y, b)); }
    void mouseReleased() override { log.add("mouseReleased()"); }
    void mouseReleased(int x, int y, int b) override { log.add(call("mouseReleased", x, y, b)); }

private:
    Log& log;
};

// The one fake window, for the runner and the frame cycle alike: it logs what they ask of it
// and reports to its frame cycle as a window system does, granting the size it is asked for
// unless the test says otherwise.
class LoggingWindow : public ofAppBaseWindow {
public:
    explicit LoggingWindow(Log& log) : log(log) {}
    void setupOpenGL(ofFrameCycle& cycle, int w, int h, int mode) override {
        log.add(call("setupOpenGL", w, h, mode));
        frameCycle = &cycle;
        cycle.windowCreated(grantedWidth > 0 ? grantedWidth : w,
                            grantedHeight > 0 ? grantedHeight : h, mode);
    }
    void initializeWindow() override { log.add("initializeWindow"); }
    // Returns instead of looping.
    void runAppViaInfiniteLoop() override {
        const ofBaseApp* app = ofGetRunnerState().app;
        log.add("runAppViaInfiniteLoop mouse " + call("", app->mouseX, app->mouseY));
    }
    void requestFullScreen() override { log.add("fullScreen"); }
    void postRedisplay() override { log.add("postRedisplay"); }
    void swapBuffers() override { log.add("swap"); }
    void exitProcess(int status) override { log.add("exit(" + std::to_string(status) + ")"); }
    // Sleeps as a window system with no event to answer would.
    void pauseIdle(std::chrono::milliseconds pause) override {
        pauses.push_back(pause);
        std::this_thread::sleep_for(pause);
    }

    //! The size the window system grants, where it is not the one asked for.
    int grantedWidth = 0;
    int grantedHeight = 0;
    //! Every pause of the idle turns asked for.
    std::vector<std::chrono::milliseconds> pauses;
    //! The cycle the runner handed over at setupOpenGL.
    ofFrameCycle* frameCycle = nullptr;

private:
    Log& log;
};

// Marks where the backend's frame begins and ends in the same log.
class LoggingRenderer : public ofRecordingRenderer {
public:
    explicit LoggingRenderer(Log& log) : log(log) {}
    void beginFrame(const ofScreenSetup& screen, const ofFloatColor& clear) override {
        ofRecordingRenderer::beginFrame(screen, clear);
        log.add("beginFrame");
    }
    void endFrame() override {
        ofRecordingRenderer::endFrame();
        log.add("endFrame");
    }

private:
    Log& log;
};

class FrameCycleTest : public ::testing::Test {
protected:
    FrameCycleTest() {
        ofRunnerState& state = ofGetRunnerState();
        state = ofRunnerState{};
        state.app = &app;
        cycle.windowCreated(1024, 768, OF_FULLSCREEN);
        ofSetCurrentRenderer(&renderer);
    }
    ~FrameCycleTest() override {
        ofSetCurrentRenderer(nullptr);
        ofGetRunnerState() = ofRunnerState{};
    }

    std::vector<std::string> take() {
        std::vector<std::string> calls = log.calls;
        log.calls.clear();
        return calls;
    }

    using Calls = std::vector<std::string>;
    Log log;
    LoggingApp app{log};
    LoggingWindow window{log};
    LoggingRenderer renderer{log};
    ofFrameCycle cycle{ofGetRunnerState(), window};
};

TEST_F(FrameCycleTest, SetupAndOneUpdateThenUpdateAndDrawAlternate) {
    std::srand(5);
    const int firstDraw = std::rand();
    std::srand(5);
    cycle.start();
    EXPECT_EQ(take(), (Calls{"setup", "update"}));

    cycle.display();
    EXPECT_EQ(take(), (Calls{"fullScreen", "beginFrame", "draw", "endFrame", "swap"}));
    EXPECT_EQ(ofGetFrameNum(), 1);

    cycle.idle();
    cycle.display();
    cycle.idle();
    cycle.display();
    // Full screen is asked for once, at the first frame only.
    EXPECT_EQ(take(), (Calls{"update", "postRedisplay", "beginFrame", "draw", "endFrame", "swap",
                             "update", "postRedisplay", "beginFrame", "draw", "endFrame", "swap"}));
    EXPECT_EQ(ofGetFrameNum(), 3);
    EXPECT_EQ(std::rand(), firstDraw) << "the frame cycle reseeded or drew from the generator";
}

// Idle turns come as fast as the loop can run them; under a cap all but one a period pause,
// for less than a period, so that events are answered between them. Counted over a time: an
// upper bound, which a slow machine only stays further below.
TEST_F(FrameCycleTest, UnderAFrameRateCapIdleTurnsPauseAndUpdateAtMostThatOftenASecond) {
    using namespace std::chrono;
    ofSetFrameRate(50);
    const auto end = steady_clock::now() + milliseconds(300);
    int turns = 0;
    while (steady_clock::now() < end) {
        cycle.idle();
        ++turns;
    }
    const Calls calls = take();
    const auto updates = std::count(calls.begin(), calls.end(), "update");
    EXPECT_GE(updates, 1);
    EXPECT_LE(updates, 50 * 3 / 10 + 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "postRedisplay"), updates);
    EXPECT_EQ(turns, updates + long(window.pauses.size()));
    for (const milliseconds pause : window.pauses) {
        EXPECT_GE(pause.count(), 1);
        EXPECT_LE(pause.count(), 20);
    }

    // Lifted, the cap pauses no more.
    ofSetFrameRate(0);
    window.pauses.clear();
    cycle.idle();
    cycle.idle();
    EXPECT_EQ(take(), (Calls{"update", "postRedisplay", "update", "postRedisplay"}));
    EXPECT_TRUE(window.pauses.empty());
}

TEST_F(FrameCycleTest, EveryFrameIsClearedToTheBackgroundAtTheCurrentSize) {
    cycle.start();
    cycle.display();
    EXPECT_EQ(renderer.lastClearColour.g, 200 / 255.0f);
    ofBackground(255, 100, 0);
    cycle.reshape(800, 0);
    cycle.display();
    EXPECT_EQ(renderer.lastClearColour.r, 1.0f);
    EXPECT_EQ(renderer.lastClearColour.g, 100 / 255.0f);
    EXPECT_EQ(renderer.lastClearColour.b, 0.0f);
    EXPECT_EQ(renderer.lastClearColour.a, 1.0f);
    EXPECT_EQ(renderer.lastScreen.viewportWidth, 800);
    EXPECT_EQ(renderer.lastScreen.viewportHeight, 1) << "a height of 0 is drawn as 1";
}

TEST_F(FrameCycleTest, WindowedModeNeverAsksForFullScreen) {
    cycle.windowCreated(640, 480, OF_WINDOW);
    cycle.display();
    cycle.display();
    for (const std::string& entry : take()) EXPECT_NE(entry, "fullScreen");
    EXPECT_EQ(renderer.lastScreen.viewportWidth, 640);
    EXPECT_EQ(renderer.lastScreen.viewportHeight, 480);
}

TEST_F(FrameCycleTest, PointerEventsBeforeTheFirstFrameAreDropped) {
    cycle.start();
    take();
    cycle.mouseButton(0, true, 10, 20);
    cycle.mouseMotion(30, 40, true);
    cycle.mouseMotion(35, 45, false);
    cycle.mouseButton(0, false, 30, 40);
    EXPECT_EQ(take(), Calls{});
    EXPECT_EQ(app.mouseX, 0);
    EXPECT_EQ(app.mouseY, 0);

    // Keys and resizes come through from the start.
    cycle.keyPressed('a');
    cycle.keyReleased('a');
    cycle.reshape(1280, 1024);
    EXPECT_EQ(take(), (Calls{"keyPressed(97)", "keyReleased(97)",
                             "windowResized(1280,1024) size (1280,1024)"}));
}

TEST_F(FrameCycleTest, PointerEventsAfterTheFirstFrameReachTheApp) {
    cycle.start();
    cycle.display();
    take();
    cycle.mouseButton(2, true, 10, 20);
    cycle.mouseMotion(30, 40, true);
    cycle.mouseButton(2, false, 31, 41);
    cycle.mouseMotion(50, 60, false);
    cycle.mouseButton(0, true, 1, 2);
    cycle.mouseMotion(3, 4, true);
    EXPECT_EQ(take(), (Calls{"mousePressed(10,20,2)", "mouseDragged(30,40,2)",
                             "mouseReleased(31,41,2)", "mouseReleased()", "mouseMoved(50,60)",
                             "mousePressed(1,2,0)", "mouseDragged(3,4,0)"}));
    EXPECT_EQ(app.mouseX, 3);
    EXPECT_EQ(app.mouseY, 4);
}

TEST_F(FrameCycleTest, WheelTicksAreNeitherPressesNorReleasesNorTheButtonOfADrag) {
    cycle.start();
    cycle.display();
    take();
    // Every pointer button is held in turn while the wheel turns both ways, down and sideways.
    for (int held = 0; held <= 2; ++held) {
        SCOPED_TRACE(testing::Message() << "button " << held << " held");
        cycle.mouseButton(held, true, 10, 20);
        for (int wheel = 3; wheel <= 6; ++wheel) {
            cycle.mouseButton(wheel, true, 11, 21);
            cycle.mouseButton(wheel, false, 11, 21);
        }
        cycle.mouseMotion(30, 40, true);
        cycle.mouseButton(held, false, 30, 40);
        const std::string b = std::to_string(held);
        EXPECT_EQ(take(), (Calls{"mousePressed(10,20," + b + ")", "mouseDragged(30,40," + b + ")",
                                 "mouseReleased(30,40," + b + ")", "mouseReleased()"}));
    }
    // With no button held the ticks are dropped just the same.
    for (int wheel = 3; wheel <= 6; ++wheel) {
        cycle.mouseButton(wheel, true, 1, 2);
        cycle.mouseButton(wheel, false, 1, 2);
    }
    EXPECT_EQ(take(), Calls{});
}

TEST_F(FrameCycleTest, EscapeEndsTheProcessAfterKeyPressedAndOtherKeysDoNot) {
    cycle.keyPressed('q');
    cycle.specialKeyPressed(100);  // GLUT_KEY_LEFT
    cycle.specialKeyReleased(100);
    EXPECT_EQ(take(), (Calls{"keyPressed(113)", "keyPressed(356)", "keyReleased(356)"}));
    cycle.keyPressed(27);
    EXPECT_EQ(take(), (Calls{"keyPressed(27)", "exit(0)"}));
}

class DestructionLoggingApp : public LoggingApp {
public:
    explicit DestructionLoggingApp(Log& log) : LoggingApp(log), log(log) {}
    ~DestructionLoggingApp() override { log.add("deleted"); }
    void exit() override { log.add("exit"); }

private:
    Log& log;
};

TEST(Runner, StartsTheWindowThenHandsTheAppToItsLoopAndDeletesItAtExit) {
    Log log;
    LoggingWindow window(log);
    ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    auto* app = new DestructionLoggingApp(log);
    app->mouseX = 5;
    app->mouseY = 6;
    ofRunApp(app);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"setupOpenGL(1024,768,1)", "initializeWindow",
                                                   "runAppViaInfiniteLoop mouse (0,0)"}));
    log.calls.clear();

    ofExitCallback();
    ofExitCallback();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"exit", "deleted"}));
    ofGetRunnerState() = ofRunnerState{};
}

// The mode chosen on the command line goes to the runner, which hands it to the window; the
// window reports it back through the frame cycle with the size the window system granted, which
// is the size used from then on, whatever was asked for.
TEST(Runner, TheModeReachesTheFrameCycleThroughTheWindowWithTheSizeItWasGranted) {
    const struct {
        int mode;
        int askedWidth, askedHeight;
        int grantedWidth, grantedHeight;
        bool fullScreen;
    } cases[] = {
        {OF_FULLSCREEN, 1024, 768, 1024, 768, true},
        {OF_FULLSCREEN, 1024, 768, 800, 600, true},
        {OF_WINDOW, 640, 480, 640, 480, false},
        {OF_WINDOW, 640, 480, 600, 400, false},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << run.mode << ", granted " << run.grantedWidth
                                        << "x" << run.grantedHeight);
        Log log;
        LoggingWindow window(log);
        window.grantedWidth = run.grantedWidth;
        window.grantedHeight = run.grantedHeight;
        ofRecordingRenderer renderer;
        ofSetCurrentRenderer(&renderer);
        ofSetupOpenGL(&window, run.askedWidth, run.askedHeight, run.mode);
        EXPECT_EQ(ofGetWidth(), run.grantedWidth);
        EXPECT_EQ(ofGetHeight(), run.grantedHeight);
        ofRunApp(new LoggingApp(log));
        ASSERT_NE(window.frameCycle, nullptr);
        window.frameCycle->start();
        window.frameCycle->display();
        window.frameCycle->display();
        int fullScreenRequests = 0;
        for (const std::string& entry : log.calls) fullScreenRequests += entry == "fullScreen";
        EXPECT_EQ(fullScreenRequests, run.fullScreen ? 1 : 0);
        EXPECT_EQ(renderer.lastScreen.viewportWidth, run.grantedWidth);
        EXPECT_EQ(renderer.lastScreen.viewportHeight, run.grantedHeight);
        ofExitCallback();
        ofSetCurrentRenderer(nullptr);
        ofGetRunnerState() = ofRunnerState{};
    }
}

// The seed is s ^ u ^ p from the seconds and microseconds of the time of day and the process id,
// so the draws that follow ofRunApp must come from the seed of one microsecond between the clock
// readings taken around it; without the seeding they would go on from the test's own seed.
TEST(Runner, SeedsTheGeneratorFromTheTimeOfDayAndTheProcessId) {
    Log log;
    LoggingWindow window(log);
    ofSetupOpenGL(&window, 1024, 768, OF_FULLSCREEN);
    std::srand(1);
    timeval before;
    gettimeofday(&before, nullptr);
    ofRunApp(new LoggingApp(log));
    timeval after;
    gettimeofday(&after, nullptr);
    const int first = std::rand();
    const int second = std::rand();
    ofExitCallback();
    ofGetRunnerState() = ofRunnerState{};

    const auto microseconds = [](const timeval& time) {
        return std::int64_t(time.tv_sec) * 1000000 + time.tv_usec;
    };
    bool matched = false;
    for (std::int64_t t = microseconds(before); t <= microseconds(after) && !matched; ++t) {
        const long seconds = long(t / 1000000);
        const long micro = long(t % 1000000);
        std::srand(unsigned(seconds ^ micro ^ getpid()));
        matched = std::rand() == first && std::rand() == second;
    }
    EXPECT_TRUE(matched) << "no seed of the time and process id gives the draws " << first << ", "
                         << second;
}

TEST(ScreenSetup, PlaneZeroMapsOntoWindowPixelsTopLeftOrigin) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1024, 768}, {1920, 1080}, {640, 480}};
    const float points[][2] = {{0, 0}, {1024, 768}, {512, 384}, {100, 700}, {-50, 900}};
    for (const Size& size : sizes) {
        const ofScreenSetup screen = ofMakeScreenSetup(size.w, size.h);
        const ofMatrix4 transform = screen.projection * screen.modelview;
        for (const auto& point : points) {
            const float* m = transform.m;
            const double x = point[0];
            const double y = point[1];
            const double clipX = m[0] * x + m[4] * y + m[12];
            const double clipY = m[1] * x + m[5] * y + m[13];
            const double clipW = m[3] * x + m[7] * y + m[15];
            // Window coordinates with GL's origin at the bottom, turned to the top-left origin.
            const double windowX = (clipX / clipW + 1) / 2 * size.w;
            const double windowY = size.h - (clipY / clipW + 1) / 2 * size.h;
            EXPECT_NEAR(windowX, x, 1e-2) << size.w << "x" << size.h;
            EXPECT_NEAR(windowY, y, 1e-2) << size.w << "x" << size.h;
        }
    }
}

}  // namespace

namespace {

// One screen of a wall of three side by side, as the frame cycle sees the wall: it logs the
// barrier, and for screen 0 gathers the other screens' words and shares nothing further.
class LoggingWall : public ofScreenWall {
public:
    LoggingWall(Log& log, int column) : log(log), place{3, 1, column, 0} {}
    const ofWallTile& tile() const override { return place; }
    void agreeOnSize(int, int) override {}
    std::uint32_t shareSeed(std::uint32_t seed) override { return seed; }
    //! Screen 0 shares nothing but what it has; the others get an empty frame from it.
    void shareBytes(std::vector<char>* bytes) override {
        if (isInput()) return;
        ofFrameInput empty;
        empty.frame = ofGetRunnerState().frameCount;
        *bytes = {0};
        ofAppendFrameInputBytes(empty, bytes);
    }
    void gatherWords(const std::vector<std::int32_t>& mine,
                     std::vector<std::int32_t>* all) override {
        sentWords = mine;
        all->clear();
        if (!isInput()) return;
        *all = mine;
        all->insert(all->end(), othersWords.begin(), othersWords.end());
    }
    void gatherPictures(const std::vector<unsigned char>&, int, int,
                        std::vector<unsigned char>*) override {}
    void drawn() override { log.add("drawn"); }
    void endTogether() override { log.add("endTogether"); }

    Log& log;
    ofWallTile place;
    //! What screens 1 and 2 send screen 0.
    std::vector<std::int32_t> othersWords;
    std::vector<std::int32_t> sentWords;
};

class WallFrameCycleTest : public FrameCycleTest {
protected:
    void joinAs(int column) {
        wall = std::make_unique<LoggingWall>(log, column);
        ofSetFrameInputSource(
            std::make_unique<ofWallFrameInput>(*wall, std::make_unique<ofLiveFrameInput>()));
        cycle.windowCreated(320, 240, OF_WINDOW);
        ofSetScreenWall(wall.get(), 320, 240);
    }
    ~WallFrameCycleTest() override { ofSetFrameInputSource(nullptr); }

    std::unique_ptr<LoggingWall> wall;
};

TEST_F(WallFrameCycleTest, EachScreenDrawsTheWallsFrameThroughItsTileAndSwapsOnlyOnceAllHaveDrawn) {
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        joinAs(column);
        EXPECT_EQ(ofGetWidth(), 960);
        EXPECT_EQ(ofGetHeight(), 240);
        // The full-screen switch of one screen leaves the wall's size to all of them.
        cycle.reshape(1024, 768);
        EXPECT_EQ(ofGetWidth(), 960);
        EXPECT_EQ(ofGetHeight(), 240);
        take();
        cycle.start();
        cycle.display();
        cycle.idle();
        cycle.display();
        const Calls frames{"beginFrame", "draw", "endFrame", "drawn", "swap"};
        Calls expected{"setup", "update"};
        expected.insert(expected.end(), frames.begin(), frames.end());
        expected.insert(expected.end(), {"update", "postRedisplay"});
        expected.insert(expected.end(), frames.begin(), frames.end());
        EXPECT_EQ(take(), expected);
        // The wall's own matrices, its viewport moved left by the tiles before this one.
        const ofScreenSetup whole = ofMakeScreenSetup(960, 240);
        EXPECT_EQ(renderer.lastScreen.viewportX, -320 * column);
        EXPECT_EQ(renderer.lastScreen.viewportY, 0);
        EXPECT_EQ(renderer.lastScreen.viewportWidth, 960);
        EXPECT_EQ(renderer.lastScreen.viewportHeight, 240);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(renderer.lastScreen.projection.m[i], whole.projection.m[i]);
            EXPECT_EQ(renderer.lastScreen.modelview.m[i], whole.modelview.m[i]);
        }
        ofGetRunnerState().frameCount = 0;
        ofGetRunnerState().updatedFrame = -1;
    }
}

// Rows count from the top, OpenGL's viewport from the bottom.
TEST(WallTile, EachTileOfAGridShowsTheWallsPixelsAtItsPlace) {
    const struct {
        int left, top, x, y;
    } tiles[] = {{0, 0, 0, -480}, {320, 0, -320, -480}, {0, 240, 0, -240}, {640, 480, -640, 0}};
    for (const auto& tile : tiles) {
        const ofScreenSetup screen = ofMakeTileSetup(960, 720, tile.left, tile.top, 240);
        EXPECT_EQ(screen.viewportX, tile.x) << tile.left << "," << tile.top;
        EXPECT_EQ(screen.viewportY, tile.y) << tile.left << "," << tile.top;
    }
}

TEST_F(WallFrameCycleTest, ThePointerOfEveryScreenReachesScreenZeroInTheWallsCoordinatesInOrder) {
    // Screen 2's drag at its own (10, 20) goes out at the wall's (650, 20), with no Escape.
    joinAs(2);
    cycle.start();
    cycle.display();
    cycle.mouseMotion(10, 20, true);
    take();
    cycle.idle();
    EXPECT_EQ(wall->sentWords, (std::vector<std::int32_t>{0, 1, 2, 650, 20, 0}));
    // Nothing is applied but what screen 0 shares: here, an empty frame.
    EXPECT_EQ(take(), (Calls{"update", "postRedisplay"})) << "a screen applied its own pointer";

    // Screen 0 applies its own pointer first, then screen 1's press and screen 2's drag.
    ofGetRunnerState() = ofRunnerState{};
    ofGetRunnerState().app = &app;
    joinAs(0);
    cycle.start();
    cycle.display();
    cycle.mouseMotion(5, 6, true);
    wall->othersWords = {0, 1, int(ofPointerAction::press), 330, 40, 0,
                         0, 1, int(ofPointerAction::drag), 700, 50, 0};
    take();
    cycle.idle();
    EXPECT_EQ(take(), (Calls{"mouseDragged(5,6,0)", "mousePressed(330,40,0)",
                             "mouseDragged(700,50,0)", "update", "postRedisplay"}));
}

TEST_F(WallFrameCycleTest, EscapeOnAnyScreenEndsEveryScreenAtTheNextFrame) {
    joinAs(0);
    cycle.start();
    cycle.display();
    take();
    cycle.keyPressed(OF_KEY_ESC);
    EXPECT_EQ(take(), (Calls{"keyPressed(27)"})) << "a screen ended alone";
    cycle.idle();
    EXPECT_EQ(take(), (Calls{"endTogether", "exit(0)", "postRedisplay"}));

    // Escape on another screen, which screen 0 hears of through the gather.
    ofGetRunnerState() = ofRunnerState{};
    ofGetRunnerState().app = &app;
    joinAs(0);
    cycle.start();
    cycle.display();
    wall->othersWords = {0, 0, 1, 0};
    take();
    cycle.idle();
    EXPECT_EQ(take(), (Calls{"endTogether", "exit(0)", "postRedisplay"}));
}

}  // namespace
