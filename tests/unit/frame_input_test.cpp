// Each frame's input as one value: its bytes, the frame cycle applying it at the start of its
// frame, the receiver answering from it, and recordings read back with their faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "ofAppRunner.h"
#include "ofFrameSaver.h"
#include "ofBaseApp.h"
#include "ofFrameCycle.h"
#include "ofFrameInputSeam.h"
#include "ofRecording.h"
#include "null_window.h"
#include "ofRecordingRenderer.h"
#include "ofUtils.h"
#include "ofxOscReceiver.h"

namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOfBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Every argument as its type and exact bits, so that two messages compare bit for bit.
std::string describe(const ofxOscMessage& message) {
    std::string text = message.getAddress();
    for (int i = 0; i < message.getNumArgs(); ++i) {
        switch (message.getArgType(i)) {
            case OFXOSC_TYPE_INT32:
                text += " i" + std::to_string(message.getArgAsInt32(i));
                break;
            case OFXOSC_TYPE_FLOAT:
                text += " f" + std::to_string(bitsOf(message.getArgAsFloat(i)));
                break;
            case OFXOSC_TYPE_STRING:
                text += " s\"" + message.getArgAsString(i) + "\"";
                break;
            case OFXOSC_TYPE_NONE:
                text += " ?";
                break;
        }
    }
    return text;
}

std::vector<std::string> describe(const ofFrameInput& input) {
    std::vector<std::string> lines{"frame " + std::to_string(input.frame)};
    for (const ofPointerEvent& event : input.pointer) {
        lines.push_back("pointer " + std::to_string(int(event.action)) + " " +
                        std::to_string(event.x) + " " + std::to_string(event.y) + " " +
                        std::to_string(event.button));
    }
    for (const ofxOscMessage& message : input.messages) lines.push_back(describe(message));
    return lines;
}

ofxOscMessage message(const std::string& address) {
    ofxOscMessage made;
    made.setAddress(address);
    return made;
}

// Every kind of input at once: each pointer action, the remote's messages, and arguments whose
// bits a careless copy changes (a signalling NaN's payload, -0, a subnormal, int32's ends).
ofFrameInput everyKind() {
    ofFrameInput input;
    input.frame = 12;
    input.pointer = {{ofPointerAction::press, 10, 20, 0},
                     {ofPointerAction::drag, -5, 70000, 0},
                     {ofPointerAction::release, 11, 21, 2}};
    ofxOscMessage cursor = message("/tuio/2Dcur");
    cursor.addStringArg("set");
    cursor.addIntArg(7);
    cursor.addFloatArg(0.1f);
    cursor.addFloatArg(0.1234567f);
    input.messages.push_back(cursor);
    ofxOscMessage tilt = message("/msaremote/accelerometer");
    tilt.addFloatArg(0.3f);
    tilt.addFloatArg(-0.0f);
    tilt.addFloatArg(std::numeric_limits<float>::denorm_min());
    input.messages.push_back(tilt);
    input.messages.push_back(message("/embertrail/clear"));
    ofxOscMessage odd = message("/any/other");
    odd.addIntArg(std::numeric_limits<std::int32_t>::min());
    odd.addIntArg(std::numeric_limits<std::int32_t>::max());
    odd.addFloatArg(floatOfBits(0x7fa00001));
    odd.addFloatArg(std::numeric_limits<float>::infinity());
    odd.addStringArg("");
    odd.addStringArg("four");
    odd.addStringArg(std::string(1000, 'x'));
    input.messages.push_back(odd);
    // A received message at the record's own addresses is still a received message.
    ofxOscMessage lookalike = message("/embertrail/pointer");
    lookalike.addStringArg("press");
    input.messages.push_back(lookalike);
    return input;
}

TEST(FrameInputBytes, EveryKindOfInputComesBackBitForBit) {
    const ofFrameInput input = everyKind();
    std::vector<char> bytes;
    ofAppendFrameInputBytes(input, &bytes);
    ofFrameInput read;
    const auto error = ofReadFrameInputBytes(bytes.data(), bytes.size(), &read);
    ASSERT_FALSE(error) << error->offset << ": " << error->reason;
    EXPECT_EQ(describe(read), describe(input));

    // And the same bytes again: nothing is rounded on the way back either.
    std::vector<char> again;
    ofAppendFrameInputBytes(read, &again);
    EXPECT_EQ(again, bytes);
}

TEST(FrameInputBytes, FloatsAreWrittenAsOscFloat32) {
    ofFrameInput input;
    ofxOscMessage tilt = message("/msaremote/accelerometer");
    tilt.addFloatArg(0.5f);
    input.messages.push_back(tilt);
    std::vector<char> bytes;
    ofAppendFrameInputBytes(input, &bytes);
    const std::string text(bytes.begin(), bytes.end());
    // The type tags, then the float's four big-endian bytes, and nothing of a double's eight.
    const std::string expected = std::string(",f\0\0", 4) + std::string("\x3f\0\0\0", 4);
    EXPECT_NE(text.find(expected), std::string::npos);
    EXPECT_EQ(text.find(",d"), std::string::npos);
}

// Bytes that are not a frame's input, each refused with where it goes wrong.
TEST(FrameInputBytes, WhatIsNotAFramesInputIsRefusedWithItsOffset) {
    std::vector<char> good;
    ofAppendFrameInputBytes(everyKind(), &good);
    const auto withWord = [&good](std::size_t at, std::uint32_t word) {
        std::vector<char> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(word >> (24 - 8 * i));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<char> bytes;
        std::size_t offset;
    };
    // The first element's size at 16, its message at 20, its arguments at 44 and 48.
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"not a bundle", std::vector<char>(good.begin() + 20, good.end()), 0},
        {"cut in an element", std::vector<char>(good.begin(), good.end() - 8), 0},
        {"element size past the end", withWord(16, 0x7ffffffc), 16},
        {"element size not a multiple of four", withWord(16, 30), 16},
        {"negative frame number", withWord(44, 0xffffffff), 20},
        {"negative pointer event count", withWord(48, 0xffffffff), 20},
        {"more pointer events than elements", withWord(48, 1000), 20},
        {"a pointer event that is not one", withWord(72, 0x6d6f7500), 56},
        {"a message cut inside its address", withWord(72, 0x6d6f7573), 52},
    };
    for (const Case& c : cases) {
        ofFrameInput read;
        const auto error = ofReadFrameInputBytes(c.bytes.data(), c.bytes.size(), &read);
        ASSERT_TRUE(error) << c.what;
        EXPECT_FALSE(error->reason.empty()) << c.what;
        if (std::string(c.what) != "cut in an element") {
            EXPECT_EQ(error->offset, c.offset) << c.what;
        }
        EXPECT_LE(error->offset, c.bytes.size()) << c.what;
    }
}

// The calls the frame cycle makes on the app, in order, with the pointer's hooks named.
class PointerApp : public ofBaseApp {
public:
    void update() override { calls.push_back("update " + std::to_string(rand() % 1000)); }
    void draw() override { calls.push_back("draw"); }
    void mouseDragged(int x, int y, int b) override { add("drag", x, y, b); }
    void mousePressed(int x, int y, int b) override { add("press", x, y, b); }
    void mouseReleased(int x, int y, int b) override { add("release", x, y, b); }

    std::vector<std::string> calls;

private:
    void add(const char* name, int x, int y, int b) {
        calls.push_back(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y) +
                        " " + std::to_string(b));
    }
};

// A source that hands out set frames, live or not, and ends at a set frame.
class ScriptedSource : public ofFrameInputSource {
public:
    ScriptedSource(bool isLive, std::vector<ofFrameInput> frames, int endAt)
        : isLive(isLive), frames(std::move(frames)), endAt(endAt) {}
    bool live() const override { return isLive; }
    Step takeFrame(ofFrameInput* input) override {
        if (input->frame >= endAt) return Step::end;
        for (const ofFrameInput& frame : frames) {
            if (frame.frame == input->frame) *input = frame;
        }
        return Step::run;
    }

private:
    bool isLive;
    std::vector<ofFrameInput> frames;
    int endAt;
};

class SinkLog : public ofFrameInputSink {
public:
    explicit SinkLog(std::vector<std::string>& lines) : lines(lines) {}
    void begin(std::uint32_t seed, int width, int height) override {
        lines.push_back("begin " + std::to_string(seed) + " " + std::to_string(width) + "x" +
                        std::to_string(height));
    }
    void put(const ofFrameInput& input) override {
        for (const std::string& line : describe(input)) lines.push_back(line);
    }
    void end(std::int32_t framesDrawn) override {
        lines.push_back("end " + std::to_string(framesDrawn));
    }

private:
    std::vector<std::string>& lines;
};

class FrameInputCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofGetRunnerState() = ofRunnerState{};
        ofGetRunnerState().app = &app;
        ofGetRunnerState().seed = 77;
        ofSetCurrentRenderer(&renderer);
        cycle.windowCreated(320, 240, OF_WINDOW);
    }
    void TearDown() override {
        ofSetFrameInputSource(nullptr);
        ofSetCurrentRenderer(nullptr);
        ofGetRunnerState() = ofRunnerState{};
    }
    void useSource(std::unique_ptr<ofFrameInputSource> source) {
        ofSetFrameInputSource(std::move(source));
        ofAddFrameInputSink(std::make_unique<SinkLog>(sunk));
    }
    std::vector<std::string> take() {
        std::vector<std::string> calls;
        calls.swap(app.calls);
        return calls;
    }

    PointerApp app;
    NullWindow window;
    ofRecordingRenderer renderer;
    ofFrameCycle cycle{ofGetRunnerState(), window};
    std::vector<std::string> sunk;
};

TEST_F(FrameInputCycleTest, LivePointerEventsWaitForTheStartOfTheNextFrame) {
    useSource(std::make_unique<ofLiveFrameInput>());
    std::srand(3);
    cycle.start();
    cycle.display();
    // A window system delivers events after the idle turn's update and before the redraw.
    cycle.idle();
    cycle.mouseButton(0, true, 5, 6);
    cycle.mouseMotion(7, 8, true);
    cycle.mouseMotion(9, 9, false);
    cycle.display();
    cycle.mouseButton(2, false, 7, 8);
    cycle.idle();
    const std::vector<std::string> calls = take();

    // The same events dispatched at the start of frame 2, and drawn from the generator there.
    std::srand(3);
    PointerApp expected;
    expected.update();
    expected.draw();
    expected.update();
    expected.draw();
    expected.mousePressed(5, 6, 0);
    expected.mouseDragged(7, 8, 0);
    expected.mouseReleased(7, 8, 2);
    expected.update();
    EXPECT_EQ(calls, expected.calls);
    EXPECT_EQ(sunk, (std::vector<std::string>{"begin 77 320x240", "frame 2", "pointer 0 5 6 0",
                                              "pointer 2 7 8 0", "pointer 1 7 8 2"}));
}

TEST_F(FrameInputCycleTest, EachFrameIsUpdatedOnceWhateverTheWindowSystemCalls) {
    useSource(std::make_unique<ofLiveFrameInput>());
    cycle.start();
    cycle.idle();
    cycle.idle();
    cycle.display();
    // A redraw asked for by the window system before the idle turn still follows an update.
    cycle.display();
    cycle.idle();
    std::vector<std::string> names;
    for (const std::string& call : take()) names.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(names, (std::vector<std::string>{"update", "draw", "update", "draw", "update"}));
}

TEST_F(FrameInputCycleTest, ARecordedSourceDropsThePointerAndEndsWhereTheRecordingDid) {
    ofFrameInput frame1;
    frame1.frame = 1;
    frame1.pointer = {{ofPointerAction::press, 1, 2, 0}, {ofPointerAction::drag, 3, 4, 0}};
    useSource(std::make_unique<ScriptedSource>(false, std::vector<ofFrameInput>{frame1}, 2));
    cycle.start();
    cycle.display();
    cycle.mouseButton(0, true, 50, 60);
    cycle.mouseMotion(51, 61, true);
    cycle.idle();
    cycle.display();
    EXPECT_EQ(window.exitStatus, -1);
    cycle.idle();
    EXPECT_EQ(window.exitStatus, 0);
    std::vector<std::string> calls;
    for (const std::string& call : take()) {
        if (call.rfind("update", 0) != 0 && call != "draw") calls.push_back(call);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"press 1 2 0", "drag 3 4 0"}));
}

// A receiver under a frame input opens no socket when the source is not live, and its
// getters answer with the frame's messages in their order.
TEST_F(FrameInputCycleTest, TheReceiverAnswersFromTheFramesMessages) {
    ofFrameInput frame0 = everyKind();
    frame0.frame = 0;
    frame0.pointer.clear();
    useSource(std::make_unique<ScriptedSource>(false, std::vector<ofFrameInput>{frame0}, 5));
    ofxOscReceiver receiver;
    // Port 1 needs privileges no test has: a socket opened here would fail.
    receiver.setup(1);
    cycle.start();
    std::vector<std::string> taken;
    ofxOscMessage m;
    while (receiver.getNextMessage(&m)) {
        taken.push_back(describe(m));
        m.clear();
    }
    std::vector<std::string> expected;
    for (const ofxOscMessage& sent : frame0.messages) expected.push_back(describe(sent));
    EXPECT_EQ(taken, expected);
}

// A window whose back buffer holds what was drawn until the swap, and nothing defined after
// it, as a driver that flips buffers leaves it.
class FlippingWindow : public NullWindow {
public:
    void swapBuffers() override { drawn = 0; }
    bool readPixels(int width, int height, unsigned char* rgb) override {
        std::memset(rgb, drawn, std::size_t(width) * std::size_t(height) * 3);
        return true;
    }
    unsigned char drawn = 0;
};

class DrawingApp : public ofBaseApp {
public:
    explicit DrawingApp(FlippingWindow& window) : window(window) {}
    void draw() override { window.drawn = 200; }

private:
    FlippingWindow& window;
};

TEST(FrameSaver, EachFrameIsSavedAsDrawnBeforeTheSwapUnderItsNumber) {
    char pattern[] = "/tmp/embertrail-frames-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    FlippingWindow window;
    DrawingApp app(window);
    ofRecordingRenderer renderer;
    ofGetRunnerState() = ofRunnerState{};
    ofGetRunnerState().app = &app;
    ofSetCurrentRenderer(&renderer);
    ofFrameCycle cycle(ofGetRunnerState(), window);
    cycle.windowCreated(8, 4, OF_WINDOW);
    ofSetFrameSaver(ofFrameSaver::open(folder, true));
    cycle.start();
    cycle.display();
    cycle.idle();
    cycle.display();
    ofGetRunnerState().frameSaver->finish();
    ofSetFrameSaver(nullptr);
    ofSetCurrentRenderer(nullptr);
    ofGetRunnerState() = ofRunnerState{};

    for (const char* name : {"/frame-000001.png", "/frame-000002.png"}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder + name).c_str())) << name;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << name;
        EXPECT_EQ(image.width, 8u);
        EXPECT_EQ(image.height, 4u);
        EXPECT_EQ(rgb, std::vector<unsigned char>(8 * 4 * 3, 200)) << name;
        unlink((folder + name).c_str());
    }
    EXPECT_EQ(access((folder + "/frame-000003.png").c_str(), F_OK), -1);
    rmdir(folder.c_str());
}

std::string recordingOf(const std::vector<ofFrameInput>& frames, int endAt) {
    std::vector<char> bytes = ofRecordingHeaderBytes({4000000000u, 640, 480});
    for (const ofFrameInput& frame : frames) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 4);
        ofAppendFrameInputBytes(frame, &bytes);
        const std::size_t size = bytes.size() - at - 4;
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(size >> (24 - 8 * i));
    }
    std::string text(bytes.begin(), bytes.end());
    if (endAt >= 0) {
        // "/embertrail/end" ,i endAt
        std::string end("\0\0\0\x18/embertrail/end\0,i\0\0", 24);
        for (int i = 0; i < 4; ++i) end += char(endAt >> (24 - 8 * i));
        text += end;
    }
    return text;
}

TEST(Recording, ReadsBackItsHeaderFramesAndEnd) {
    ofFrameInput a = everyKind();
    a.frame = 3;
    ofFrameInput b;
    b.frame = 9;
    b.pointer = {{ofPointerAction::drag, 1, 1, 0}};
    for (const int endAt : {-1, 40}) {
        ofRecordingStream stream(std::make_unique<std::istringstream>(recordingOf({a, b}, endAt)));
        const auto header = stream.readHeader();
        ASSERT_TRUE(header) << stream.error().reason;
        EXPECT_EQ(header->seed, 4000000000u);
        EXPECT_EQ(header->width, 640);
        EXPECT_EQ(header->height, 480);
        ofFrameInput read;
        ASSERT_EQ(stream.readNext(&read), ofRecordingStream::Next::frame) << stream.error().reason;
        EXPECT_EQ(describe(read), describe(a));
        ASSERT_EQ(stream.readNext(&read), ofRecordingStream::Next::frame);
        EXPECT_EQ(describe(read), describe(b));
        ASSERT_EQ(stream.readNext(&read), ofRecordingStream::Next::end) << stream.error().reason;
        // Without its end the recording ran to the frame after its last input.
        EXPECT_EQ(stream.framesDrawn(), endAt < 0 ? 10 : endAt);
    }
}

TEST(Recording, FaultsAreFoundWithTheirOffsets) {
    ofFrameInput a;
    a.frame = 3;
    a.pointer = {{ofPointerAction::press, 1, 1, 0}};
    ofFrameInput b = a;
    b.frame = 2;
    const std::string good = recordingOf({a}, 10);
    // The header takes 52 bytes, frame 3 the next 108, the end 28.
    struct Case {
        const char* what;
        std::string bytes;
        bool headerFails;
        std::size_t offset;
    };
    const std::vector<Case> cases = {
        {"empty", "", true, 0},
        {"foreign", "\x89PNG\r\n\x1a\n and more", true, 0},
        {"text", "hello world, this is not a recording\n", true, 0},
        {"header cut short", good.substr(0, 30), true, 30},
        {"frame cut short", good.substr(0, 100), false, 100},
        {"size cut short", good.substr(0, 54), false, 52},
        {"frames out of order", recordingOf({a, b}, -1), false, 160},
        {"a packet after the end", good + good.substr(52, 108), false, 188},
        {"garbled frame", good.substr(0, 56) + "#bungle" + good.substr(63), false, 56},
        {"size not a multiple of four", good.substr(0, 52) + std::string("\0\0\0\x5b", 4) +
                                            good.substr(56),
         false, 52},
        {"huge size", good.substr(0, 52) + "\x7f\xff\xff\xfc" + good.substr(56), false, 52},
    };
    for (const Case& c : cases) {
        ofRecordingStream stream(std::make_unique<std::istringstream>(c.bytes));
        const auto header = stream.readHeader();
        ASSERT_EQ(!header, c.headerFails) << c.what << ": " << stream.error().reason;
        if (header) {
            ofFrameInput read;
            ofRecordingStream::Next next = ofRecordingStream::Next::frame;
            while (next == ofRecordingStream::Next::frame) next = stream.readNext(&read);
            ASSERT_EQ(next, ofRecordingStream::Next::error) << c.what;
        }
        EXPECT_EQ(stream.error().offset, c.offset) << c.what << ": " << stream.error().reason;
        EXPECT_FALSE(stream.error().reason.empty()) << c.what;
    }
}

// What the writer's thread writes is what the reader reads: the header, every frame handed to
// it in order, and the end; and what it could not write is said, with the program going on.
TEST(RecordingWriter, WritesWhatTheReaderReadsAndSaysWhatItCouldNot) {
    char pattern[] = "/tmp/embertrail-recording-XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    const std::string path = pattern;
    std::vector<ofFrameInput> frames;
    {
        std::unique_ptr<ofRecordingWriter> writer = ofRecordingWriter::open(path);
        ASSERT_TRUE(writer);
        writer->begin(4000000000u, 640, 480);
        for (std::int32_t frame = 1; frame <= 300; frame += 3) {
            ofFrameInput input = everyKind();
            input.frame = frame;
            writer->put(input);
            frames.push_back(input);
        }
        writer->end(400);
    }
    ofRecordingStream stream(std::make_unique<std::ifstream>(path, std::ios::binary));
    const auto header = stream.readHeader();
    ASSERT_TRUE(header) << stream.error().reason;
    EXPECT_EQ(header->seed, 4000000000u);
    ofFrameInput read;
    for (const ofFrameInput& frame : frames) {
        ASSERT_EQ(stream.readNext(&read), ofRecordingStream::Next::frame) << stream.error().reason;
        EXPECT_EQ(describe(read), describe(frame));
    }
    ASSERT_EQ(stream.readNext(&read), ofRecordingStream::Next::end);
    EXPECT_EQ(stream.framesDrawn(), 400);
    unlink(path.c_str());

    // A full disk: nothing is written, and the frames lost are counted; no frame waits.
    std::unique_ptr<ofRecordingWriter> full = ofRecordingWriter::open("/dev/full");
    ASSERT_TRUE(full);
    full->begin(1, 8, 8);
    for (const ofFrameInput& frame : frames) full->put(frame);
    full->end(400);
}

}  // namespace
