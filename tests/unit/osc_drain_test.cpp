// The drain at the head of testApp::update: which messages act, how, and what they echo.
#include <gtest/gtest.h>
#include <ip/IpEndpointName.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "null_window.h"
#include "ofAppRunner.h"
#include "ofFrameCycle.h"
#include "osc_packets.h"
#include "testApp.h"

using namespace oscpackets;

namespace {

struct Drag {
    int x;
    int y;
    int button;
    bool operator==(const Drag& o) const { return x == o.x && y == o.y && button == o.button; }
};

std::ostream& operator<<(std::ostream& out, const Drag& d) {
    return out << "(" << d.x << ", " << d.y << ", " << d.button << ")";
}

// Sees the drags that reach the hook, then lets the sketch act on them.
class DragRecordingApp : public testApp {
public:
    void mouseDragged(int x, int y, int button) override {
        drags.push_back({x, y, button});
        testApp::mouseDragged(x, y, button);
    }
    void mousePressed(int x, int y, int button) override {
        ++presses;
        testApp::mousePressed(x, y, button);
    }
    std::vector<Drag> drags;
    int presses = 0;
};

class Drain : public ::testing::Test {
protected:
    void SetUp() override {
        ofGetRunnerState().width = 1024;
        ofGetRunnerState().height = 768;
    }

    void send(const std::string& bytes) {
        app.receiver.takePacket(bytes.data(), bytes.size(), IpEndpointName(127, 0, 0, 1, 4000));
    }

    //! One update; what it wrote to standard output.
    std::string update() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        app.update();
        errors = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    DragRecordingApp app;
    std::string errors;
};

TEST_F(Drain, ATuioFrameDragsToItsSetCursorOnly) {
    send(bundle({message("/tuio/2Dcur", "ss", str("source") + str("tracker@host")),
                 message("/tuio/2Dcur", "si", str("alive") + i32(7)), tuioSet(7, 0.5f, 0.25f),
                 message("/tuio/2Dcur", "si", str("fseq") + i32(1200))}));
    EXPECT_EQ(update(), "7 0.5 0.25\n");
    EXPECT_EQ(app.drags, (std::vector<Drag>{{512, 192, 0}}));
    EXPECT_EQ(app.pts.size(), 1u);
    EXPECT_EQ(app.particles.size(), 5u);
    EXPECT_FALSE(app.receiver.hasWaitingMessages());
}

TEST_F(Drain, AClearMessageClearsTheSceneAsAPressDoesInItsPlaceInTheQueue) {
    send(message("/msaremote/accelerometer", "fff", f32(0.25f) + f32(0) + f32(0)));
    send(bundle({tuioSet(7, 0.5f, 0.25f), tuioSet(7, 0.5f, 0.5f)}));
    send(message("/embertrail/clear", ""));
    send(tuioSet(8, 0.25f, 0.75f));
    EXPECT_EQ(update(), "0.25 0 0\n7 0.5 0.25\n7 0.5 0.5\nclear\n8 0.25 0.75\n");
    EXPECT_EQ(app.presses, 1);
    // Only the drag after the clear is left: one point and its burst, moved once.
    ASSERT_EQ(app.pts.size(), 1u);
    EXPECT_EQ(app.particles.size(), 5u);
    EXPECT_NEAR(app.pts[0].x, 256, 3);
    EXPECT_NEAR(app.pts[0].y, 576 + 20 * 0.25f, 3);
    // The tilt stays as it was.
    EXPECT_EQ(app.q, 0.25f);

    // Arguments or none, the address alone decides; a near miss does nothing.
    send(message("/embertrail/clear", "i", i32(1)));
    send(message("/embertrail/Clear", ""));
    EXPECT_EQ(update(), "clear\n");
    EXPECT_EQ(app.presses, 2);
}

TEST_F(Drain, TuioCursorMessagesThatAreNoCursorDoNothing) {
    const std::string ignored[] = {
        message("/tuio/2Dcur", ""),
        message("/tuio/2Dcur", "s", str("set")),
        message("/tuio/2Dcur", "si", str("set") + i32(7)),
        message("/tuio/2Dcur", "sif", str("set") + i32(7) + f32(0.5f)),
        // "alive" with three ids or more reads like a cursor unless its word is looked at.
        message("/tuio/2Dcur", "siii", str("alive") + i32(3) + i32(5) + i32(9)),
        message("/tuio/2Dcur", "siiiii", str("alive") + i32(1) + i32(2) + i32(3) + i32(4) + i32(5)),
        message("/tuio/2Dcur", "sifff", str("Set") + i32(7) + f32(0.5f) + f32(0.5f) + f32(0)),
    };
    for (const std::string& packet : ignored) send(packet);
    EXPECT_EQ(update(), "");
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(app.drags.empty());
    EXPECT_TRUE(app.pts.empty());
}

// Each cursor's trail holds its own points, and its particles are told apart for the drawing;
// the thinning still counts them all together.
TEST_F(Drain, WithATrailPerCursorEachIdHasItsOwnUntilItLeavesTheAliveList) {
    app.trailPerCursor = true;
    const auto alive = [](std::initializer_list<std::int32_t> ids) {
        std::string tags = "s";
        std::string arguments = str("alive");
        for (std::int32_t id : ids) {
            tags += "i";
            arguments += i32(id);
        }
        return message("/tuio/2Dcur", tags, arguments);
    };
    const auto particlesOf = [this](trailId id) {
        return std::count_if(app.particles.begin(), app.particles.end(),
                             [id](const particle& p) { return p.trail == id; });
    };
    app.mouseDragged(100, 100, 0);
    send(bundle({alive({7, 9}), tuioSet(7, 0.25f, 0.5f), tuioSet(9, 0.75f, 0.5f),
                 tuioSet(7, 0.25f, 0.75f)}));
    EXPECT_EQ(update(), "7 0.25 0.5\n9 0.75 0.5\n7 0.25 0.75\n");
    // Not through the pointer's hook: the pointer's trail is one more, of its own.
    EXPECT_EQ(app.drags, (std::vector<Drag>{{100, 100, 0}}));
    ASSERT_EQ(app.cursorTrails.size(), 2u);
    EXPECT_EQ(app.cursorTrails[0].id, 7);
    ASSERT_EQ(app.cursorTrails[0].pts.size(), 2u);
    EXPECT_NEAR(app.cursorTrails[0].pts[1].y, 576, 3);
    EXPECT_EQ(app.cursorTrails[1].id, 9);
    ASSERT_EQ(app.cursorTrails[1].pts.size(), 1u);
    EXPECT_NEAR(app.cursorTrails[1].pts[0].x, 768, 3);
    EXPECT_EQ(app.pts.size(), 1u);
    EXPECT_EQ(particlesOf(7), 10);
    EXPECT_EQ(particlesOf(9), 5);
    EXPECT_EQ(particlesOf(pointerTrail), 5);

    // 7 is lifted; an id in the list with no trail, or a word among the ids, changes nothing.
    send(message("/tuio/2Dcur", "siisi", str("alive") + i32(9) + i32(11) + str("x") + i32(12)));
    update();
    EXPECT_EQ(errors, "");
    ASSERT_EQ(app.cursorTrails.size(), 1u);
    EXPECT_EQ(app.cursorTrails[0].id, 9);
    EXPECT_EQ(particlesOf(7), 0);
    EXPECT_EQ(particlesOf(9), 5);
    EXPECT_EQ(particlesOf(pointerTrail), 5);

    // The cap counts every trail's particles: 130 bursts over two cursors thin to 600.
    for (int i = 0; i < 65; ++i) send(bundle({tuioSet(9, 0.5f, 0.5f), tuioSet(13, 0.5f, 0.5f)}));
    update();
    EXPECT_EQ(app.particles.size(), 600u);

    // Past 128 cursors at once the oldest trail ends for each new one: 9, 13 and 100 here.
    for (int id = 100; id < 100 + 129; ++id) send(tuioSet(id, 0.5f, 0.5f));
    update();
    ASSERT_EQ(app.cursorTrails.size(), 128u);
    EXPECT_EQ(app.cursorTrails.front().id, 101);
    EXPECT_EQ(app.cursorTrails.back().id, 228);
    EXPECT_EQ(particlesOf(9), 0);
    EXPECT_EQ(particlesOf(13), 0);
    EXPECT_EQ(particlesOf(100), 0);

    // An empty list ends every cursor's trail and leaves the pointer's; a clear ends them all.
    send(alive({}));
    update();
    EXPECT_TRUE(app.cursorTrails.empty());
    EXPECT_EQ(app.pts.size(), 1u);
    send(tuioSet(9, 0.5f, 0.5f));
    send(message("/embertrail/clear", ""));
    update();
    EXPECT_TRUE(app.cursorTrails.empty());
    EXPECT_TRUE(app.pts.empty());
    EXPECT_TRUE(app.particles.empty());
}

TEST_F(Drain, CursorPositionsScaleByTheWindowAndTruncateTowardZero) {
    const float notANumber = std::nanf("");
    const struct {
        float x;
        float y;
        const char* line;
        Drag drag;
    } cases[] = {
        {0.5f, 0.25f, "7 0.5 0.25\n", {512, 192, 0}},
        {-0.0005f, 0.9999f, "7 -0.0005 0.9999\n", {0, 767, 0}},
        {-0.002f, 1.5f, "7 -0.002 1.5\n", {-2, 1152, 0}},
        {0.9999f, 0.00001f, "7 0.9999 1e-05\n", {1023, 0, 0}},
        // Beyond the int range the nearest bound, and not a number 0.
        {3e6f, -3e6f, "7 3e+06 -3e+06\n", {INT_MAX, INT_MIN, 0}},
        {notANumber, 0.5f, "7 nan 0.5\n", {0, 384, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        app.drags.clear();
        send(tuioSet(7, c.x, c.y));
        EXPECT_EQ(update(), c.line);
        EXPECT_EQ(app.drags, std::vector<Drag>{c.drag});
    }
}

TEST_F(Drain, OnAScreenOfPartOfTheSurfaceCursorsLandWhereItsRegionSays) {
    // The right half of the surface, its lower two thirds.
    app.region = {0.5f, 1.0f / 3, 1.0f, 1.0f};
    send(tuioSet(7, 0.75f, 2.0f / 3));
    send(tuioSet(7, 0.25f, 0.5f));
    send(tuioSet(7, 0.5f, 0.0f));
    // Each is echoed as it came, whichever screen it lands on.
    EXPECT_EQ(update(), "7 0.75 0.666667\n7 0.25 0.5\n7 0.5 0\n");
    EXPECT_EQ(app.drags, (std::vector<Drag>{{512, 384, 0}, {-512, 192, 0}, {0, -384, 0}}));
}

// The pixel is the window's size times the fraction as one single-precision product, then
// truncated: 768 × 0x1.d55554p-7 is 10.99999952... exactly, which rounds to 11 in float and
// truncates to 10 when the product is formed in double.
TEST_F(Drain, ThePixelIsTheSizeTimesTheFractionInSinglePrecisionThenTruncated) {
    const float fraction = 0x1.d55554p-7f;
    ASSERT_EQ(int(768.0 * double(fraction)), 10) << "the double product would pass";
    const struct {
        int width;
        int height;
        float x;
        float y;
        Drag drag;
    } cases[] = {
        {1024, 768, 0.5f, fraction, {512, 11, 0}},
        {768, 1024, fraction, 0.5f, {11, 512, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ofGetRunnerState().width = c.width;
        ofGetRunnerState().height = c.height;
        app.drags.clear();
        send(tuioSet(7, c.x, c.y));
        update();
        EXPECT_EQ(app.drags, std::vector<Drag>{c.drag});
    }
    ofGetRunnerState().width = 1024;
    ofGetRunnerState().height = 768;
}

TEST_F(Drain, ACursorWhoseFirstArgumentIsNoWordIsTakenAsItStands) {
    send(message("/tuio/2Dcur", "iiff", i32(0) + i32(7) + f32(0.5f) + f32(0.25f)));
    send(message("/tuio/2Dcur", "fiii", f32(0) + i32(3) + i32(1) + i32(0)));
    EXPECT_EQ(update(), "7 0.5 0.25\n3 1 0\n");
    EXPECT_EQ(app.drags, (std::vector<Drag>{{512, 192, 0}, {1024, 0, 0}}));
    EXPECT_NE(errors.find("argument 2"), std::string::npos) << errors;
}

TEST_F(Drain, TheAccelerometerSetsTheTiltInOrderWhateverItCarries) {
    const struct {
        const char* carries;
        std::string packet;
        const char* line;
        float q, w, e;
        bool diagnosed;
    } cases[] = {
        {"three floats",
         message("/msaremote/accelerometer", "fff", f32(0.5f) + f32(0.1234567f) + f32(0.00001f)),
         "0.5 0.123457 1e-05\n", 0.5f, 0.1234567f, 0.00001f, false},
        {"one float", message("/msaremote/accelerometer", "f", f32(0.3f)), "0.3 0 0\n", 0.3f, 0, 0,
         true},
        {"nothing", message("/msaremote/accelerometer", ""), "0 0 0\n", 0, 0, 0, true},
        {"int32s", message("/msaremote/accelerometer", "iii", i32(5) + i32(-2) + i32(3)),
         "5 -2 3\n", 5, -2, 3, true},
        {"a string first", message("/msaremote/accelerometer", "sff", str("x") + f32(1) + f32(2)),
         "0 1 2\n", 0, 1, 2, true},
        {"a fourth value",
         message("/msaremote/accelerometer", "ffff", f32(1) + f32(2) + f32(3) + f32(4)), "1 2 3\n",
         1, 2, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carries);
        app.q = app.w = app.e = 9;
        send(c.packet);
        EXPECT_EQ(update(), c.line);
        EXPECT_EQ(app.q, c.q);
        EXPECT_EQ(app.w, c.w);
        EXPECT_EQ(app.e, c.e);
        EXPECT_EQ(!errors.empty(), c.diagnosed) << errors;
        // The values it lacks are named.
        if (std::string(c.carries) == "one float") {
            EXPECT_NE(errors.find("argument 1"), std::string::npos) << errors;
            EXPECT_NE(errors.find("argument 2"), std::string::npos) << errors;
        }
    }
}

TEST_F(Drain, EchoLinesReadAsTheStreamWritesTheValues) {
    const float values[] = {0.0f,
                            -0.0f,
                            1e-05f,
                            0.0001f,
                            123456.0f,
                            1234567.0f,
                            1e+20f,
                            -2.5f,
                            0.1f,
                            1.0f / 3,
                            16777216.0f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    const std::int32_t ids[] = {0, -1, INT_MAX, INT_MIN};
    for (float value : values) {
        std::ostringstream expected;
        expected << value << " " << -value << " " << value * 3 << "\n";
        send(message("/msaremote/accelerometer", "fff", f32(value) + f32(-value) + f32(value * 3)));
        EXPECT_EQ(update(), expected.str());
    }
    for (std::int32_t id : ids) {
        std::ostringstream expected;
        expected << id << " " << 0.25f << " " << 0.75f << "\n";
        send(tuioSet(id, 0.25f, 0.75f));
        EXPECT_EQ(update(), expected.str());
    }
}

// A line is formatted on the stack up to ofEchoFormat::stackBytes; a longer one, which only a
// string value makes, moves to the heap whole. At the limit, one byte past it, and far past it
// with values after the string.
TEST(EchoLine, ALineLongerThanTheStackBufferIsWrittenWhole) {
    for (const std::size_t length :
         {ofEchoFormat::stackBytes - 4, ofEchoFormat::stackBytes - 3, std::size_t(1000)}) {
        SCOPED_TRACE(length);
        // "1 " + text + " 2" is the length of the text and four bytes more.
        const std::string text(length, 'x');
        testing::internal::CaptureStdout();
        ofEchoLine(std::int32_t(1), text.c_str(), 2.5f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 " + text + " 2.5\n");
    }
}

TEST_F(Drain, OnlyTheExactAddressesAct) {
    const char* nearMisses[] = {
        "/TUIO/2Dcur",
        "/tuio/2dcur",
        "/tuio/2Dcur/",
        "/tuio/2Dcur ",
        "/tuio/2Dcur/extra",
        "/tuio/*",
        "/tuio/2Dcu?",
        "tuio/2Dcur",
        "/msaremote/Accelerometer",
        "/msaremote/accelerometer/",
        "/msaremote/accelerometer ",
        "/msaremote/accelerometer/x",
        "/msaremote/*",
        "/*/accelerometer",
        "/tuio/{2Dcur,2Dobj}",
        "",
    };
    for (const char* address : nearMisses) {
        send(message(address, "sifffff",
                     str("set") + i32(7) + f32(0.5f) + f32(0.5f) + f32(0) + f32(0) + f32(0)));
        send(message(address, "fff", f32(0.5f) + f32(0.5f) + f32(0.5f)));
    }
    EXPECT_EQ(update(), "");
    EXPECT_TRUE(app.drags.empty());
    EXPECT_EQ(app.q, 0);
    EXPECT_EQ(app.w, 0);
    EXPECT_EQ(app.e, 0);
}

// Each address it does not act on is said the first time it arrives, then counted in silence
// however long it goes on, and its count said at exit; a tracker that always sends a profile
// it does not use costs one line, not one a second.
TEST_F(Drain, EachIgnoredAddressIsSaidOnceWhenItFirstArrivesAndCountedAtExit) {
    const struct {
        const char* address;
        int times;
    } ignored[] = {{"/tuio2/ptr", 3}, {"/tuio/2Dobj", 2}, {"/TUIO/2Dcur", 1}};
    for (const auto& c : ignored) {
        for (int i = 0; i < c.times; ++i) send(message(c.address, "si", str("set") + i32(i)));
    }
    EXPECT_EQ(update(), "");
    EXPECT_EQ(errors,
              "ofxOscReceiver: \"/tuio2/ptr\" is not acted on, ignored 1 message\n"
              "ofxOscReceiver: \"/tuio/2Dobj\" is not acted on, ignored 1 message\n"
              "ofxOscReceiver: \"/TUIO/2Dcur\" is not acted on, ignored 1 message\n");
    // A second and more later, more of one: still nothing said.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    send(message("/tuio2/ptr", "si", str("set") + i32(9)));
    EXPECT_EQ(update(), "");
    EXPECT_EQ(errors, "");
    // Only those that came more than once, with all that came; what other tests in this
    // process left is said too.
    testing::internal::CaptureStderr();
    ofReportWhatIsLeft();
    const std::string atExit = testing::internal::GetCapturedStderr();
    EXPECT_NE(atExit.find("ofxOscReceiver: \"/tuio/2Dobj\" is not acted on, ignored 2 messages\n"),
              std::string::npos)
        << atExit;
    EXPECT_NE(atExit.find("ofxOscReceiver: \"/tuio2/ptr\" is not acted on, ignored 4 messages\n"),
              std::string::npos)
        << atExit;
    EXPECT_EQ(atExit.find("/TUIO/2Dcur\" is not acted on, ignored 1"), std::string::npos) << atExit;
    // Messages at the addresses it acts on are not among them, whatever they carry.
    send(message("/tuio/2Dcur", "si", str("alive") + i32(1)));
    send(message("/tuio/2Dcur", "si", str("fseq") + i32(1)));
    EXPECT_EQ(update(), "");
    EXPECT_EQ(errors, "");
}

TEST_F(Drain, EveryQueuedMessageIsTakenInOneUpdateOldestFirstBeforeTheMotion) {
    EXPECT_EQ(update(), "");
    send(tuioSet(1, 0.25f, 0.5f));
    send(message("/msaremote/accelerometer", "fff", f32(0) + f32(0) + f32(1)));
    send(bundle({tuioSet(2, 0.5f, 0.5f), tuioSet(3, 0.75f, 0.5f)}));
    EXPECT_EQ(update(), "1 0.25 0.5\n0 0 1\n2 0.5 0.5\n3 0.75 0.5\n");
    EXPECT_EQ(app.drags, (std::vector<Drag>{{256, 384, 0}, {512, 384, 0}, {768, 384, 0}}));
    // The tilt has no drift in it, so the new points moved by the wander alone, within 3.
    ASSERT_EQ(app.pts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(app.pts[i].x, float(app.drags[i].x), 3.0f);
        EXPECT_NE(app.pts[i].x, float(app.drags[i].x)) << "the motion step did not follow";
    }
    EXPECT_EQ(app.particles.size(), 15u);
}

// A setup that throws, as a taken OSC port makes it, ends the start with one line and
// status 1, and no update follows.
class FailingStartApp : public ofBaseApp {
public:
    void setup() override { throw std::runtime_error("unable to bind udp socket\n"); }
    void update() override { ++updates; }
    int updates = 0;
};

TEST(FailedStart, SaysWhyOnOneLineAndEndsWithAFailureStatusBeforeAnyUpdate) {
    FailingStartApp app;
    ofRunnerState state;
    state.app = &app;
    NullWindow window;
    ofFrameCycle cycle(state, window);
    testing::internal::CaptureStderr();
    cycle.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unable to bind udp socket\n");
    EXPECT_EQ(window.exitStatus, 1);
    EXPECT_EQ(app.updates, 0);
}

}  // namespace
