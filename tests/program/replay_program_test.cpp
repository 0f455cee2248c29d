// A performance kept and shown again by the real program on a private X server: a live run
// driven by the pointer (xdotool) and by oscsend over UDP, recorded with --seed, --record and
// --frames-to, then replayed with --replay; its frames read back from the PNGs they were saved
// as, and the recording read back with the platform's own reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ofRecording.h"
#include "png_picture.h"
#include "shell_run.h"
#include "xsession.h"

using xsession::orange;
using xsession::ProgramRun;
using xsession::XvfbSession;

namespace {

// The size also stands as text in the --window 320x240 arguments and in the refusal message
// expected further down, so a change here must be made there too.
const int width = 320;
const int height = 240;

using pngpicture::Picture;

// True for a folder as well as a file. Whatever makes stat fail counts as absent.
bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// How many pictures the folder holds, frame-000001.png on, and whether any is missing between.
int picturesIn(const std::string& folder, int upTo, int* missing) {
    int found = 0;
    *missing = 0;
    // The numbers run from 1 to upTo inclusive, so found and missing add up to upTo: with upTo 3
    // and frame 2 absent, the result is 2 and missing is 1.
    for (int frame = 1; frame <= upTo; ++frame) {
        if (exists(pngpicture::nameOf(folder, frame))) {
            ++found;
        } else {
            ++(*missing);
        }
    }
    return found;
}

std::string readFile(const std::string& path) { return shellrun::slurp(path); }

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// function returns and a program started next reads the whole file.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bits rather than printed decimals, because std::to_string keeps six places and would turn
// 0.1234567 into 0.123457, hiding a lost digit. memcpy is the defined way to look at a float's
// bytes.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every message and pointer event of a recording, the floats as their bits, each with its
// frame; and where each packet starts.
struct Read {
    ofRecordingHeader header;
    std::vector<std::string> lines;
    // Byte offsets of the four-byte lengths that stand before the packets, counted from the start
    // of the file, with the header's bytes included in the walk.
    std::vector<std::size_t> packetOffsets;
    std::int32_t framesDrawn = 0;
    // Empty when the recording was read through to its end without an error.
    std::string error;
};

Read readRecording(const std::string& path) {
    Read read;
    const std::string bytes = readFile(path);
    // Walks the big-endian lengths alone, before any parsing, so the offsets are there even when
    // the header is refused. A length of 00 00 00 18 is 24, which puts the next packet 28 bytes
    // further on. A packet cut short is still listed, since its start is noted before its length
    // is added.
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        read.packetOffsets.push_back(at);
        const auto* size = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        at += 4 + (std::size_t(size[0]) << 24 | std::size_t(size[1]) << 16 |
                   std::size_t(size[2]) << 8 | std::size_t(size[3]));
    }
    // Parses the copy already in memory, not the file, so a recording that is still growing cannot
    // differ between the offsets and the lines.
    ofRecordingStream stream(std::make_unique<std::istringstream>(bytes));
    const auto header = stream.readHeader();
    if (!header) {
        read.error = stream.error().reason;
        return read;
    }
    read.header = *header;
    ofFrameInput input;
    ofRecordingStream::Next next;
    // Lines gathered before an error are kept, so a file caught in the middle of a write still
    // gives up the frames that were complete.
    while ((next = stream.readNext(&input)) == ofRecordingStream::Next::frame) {
        // Within a frame the pointer events are listed before the messages, whatever order they
        // came in. The live run therefore keeps the two kinds in separate frames, or the order of
        // the lines would not be predictable.
        for (const ofPointerEvent& event : input.pointer) {
            // Indexed by the action's numeric value, so the words must stand in the order of the
            // enumerators.
            static const char* const actions[] = {"press", "release", "drag"};
            read.lines.push_back(std::string("pointer ") + actions[int(event.action)] + " " +
                                 std::to_string(event.x) + " " + std::to_string(event.y) + " " +
                                 std::to_string(event.button));
        }
        for (const ofxOscMessage& message : input.messages) {
            std::string line = message.getAddress();
            // Each argument is written with a letter for its type, so an integer 7 and a string
            // "7" give different lines: " i7" and " s7".
            for (int i = 0; i < message.getNumArgs(); ++i) {
                switch (message.getArgType(i)) {
                    case OFXOSC_TYPE_INT32:
                        line += " i" + std::to_string(message.getArgAsInt32(i));
                        break;
                    case OFXOSC_TYPE_FLOAT:
                        line += " f" + std::to_string(bitsOf(message.getArgAsFloat(i)));
                        break;
                    case OFXOSC_TYPE_STRING:
                        line += " s" + message.getArgAsString(i);
                        break;
                    case OFXOSC_TYPE_NONE:
                        line += " ?";
                        break;
                }
            }
            read.lines.push_back(line);
        }
    }
    if (next == ofRecordingStream::Next::error) read.error = stream.error().reason;
    // Asked for after the loop, when the stream has gone as far as it can.
    read.framesDrawn = stream.framesDrawn();
    return read;
}

// Builds expected lines in the form readRecording gives them, with the leading space, so the
// pieces can be joined straight onto an address: f(0.5f) is " f1056964608" and f(0) is " f0".
std::string f(float value) { return " f" + std::to_string(bitsOf(value)); }

// One live performance with every kind of input, recorded and saved frame by frame, shared by
// the tests that replay it.
class Performance : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The tests share the recording it leaves, so
    // none of them may change that file: replays write to folders of their own, and damaged copies
    // go under other names.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/embertrail-replay-XXXXXX";
        folder = mkdtemp(pattern);
        recording = folder + "/performance.osc";
        live = folder + "/live";
        // The folder must exist before the program starts, since --frames-to refuses a path that
        // is not there.
        mkdir(live.c_str(), 0755);
        session = new XvfbSession;
        // The seed is above 2147483647, so one squeezed through a signed 32-bit integer would not
        // come back the same.
        ProgramRun program(*session, {EMBERTRAIL_BINARY, "--window", "320x240", "--seed",
                                      "4000000007", "--record", recording, "--frames-to", live});
        // An orange pixel in the middle shows that the window is up and painted. Input sent sooner
        // could be lost, as UDP does not repeat a datagram nobody was listening for.
        ASSERT_TRUE(session->waitForPixel(width / 2, height / 2, orange, 20))
            << program.standardError();
        // oscsend succeeds once the datagram has left, whether or not it was taken in, so a pause
        // follows to give the program time to draw a frame before the next one.
        const auto send = [](const std::string& arguments) {
            ASSERT_EQ(session->shell("oscsend 127.0.0.1 12345 " + arguments), 0) << arguments;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        // Datagrams and pointer events reach the program by different roads: each kind waits
        // until the one before is recorded, so that a slow frame cannot take them in one.
        const auto recorded = [](const std::string& line) {
            // Polls the file while the program is still writing it, for at least ten seconds in
            // all. A half-written last packet only sets the error, which is not looked at here,
            // and the next try reads the file afresh.
            for (int tries = 0; tries < 200; ++tries) {
                const std::vector<std::string> lines = readRecording(recording).lines;
                if (std::find(lines.begin(), lines.end(), line) != lines.end()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            FAIL() << "never recorded: " << line;
        };
        send("/tuio/2Dcur sifffff set 7 0.5 0.25 0 0 0");
        recorded("/tuio/2Dcur sset i7" + f(0.5f) + f(0.25f) + f(0) + f(0) + f(0));
        // With no window manager the window's corner is the screen's.
        ASSERT_EQ(session->shell("xdotool mousemove 100 100 mousedown 1 mousemove 120 110 "
                                 "mousemove 140 130 mouseup 1"),
                  0);
        // The release is the last of the four events, so once it is recorded the press and both
        // drags are too. X button 1 is recorded as button 0.
        recorded("pointer release 140 130 0");
        send("/msaremote/accelerometer fff 0.01 -0.02 0.1234567");
        // The lowest 32-bit integer and a fraction with no exact binary form, beside a string:
        // values that a detour through another type or through decimal text could alter.
        send("/any/kinds ifs -2147483648 0.1 text");
        // The pause after this must put the clear and the next cursor in different frames, because
        // EachPictureIsTheFrameOfItsNumber looks for a picture without a disc right after the
        // clear.
        send("/embertrail/clear");
        send("/tuio/2Dcur sifffff set 8 0.25 0.75 0 0 0");
        recorded("/tuio/2Dcur sset i8" + f(0.25f) + f(0.75f) + f(0) + f(0) + f(0));
        ASSERT_EQ(session->shell("xdotool mousemove 200 50 click 1"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(session->shell("xdotool key Escape"), 0);
        // Output is collected after the exit, so it holds all the program wrote, and by then the
        // recording is closed as well.
        ASSERT_EQ(program.waitForExit(20), 0) << program.standardError();
        liveOutput = program.standardOutput();
        liveError = program.standardError();
    }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
        std::system(("rm -rf " + folder).c_str());
    }

    // Replays the recording into a folder of its own; its exit status.
    static int replayInto(const std::string& into, std::string* output = nullptr) {
        mkdir(into.c_str(), 0755);
        ProgramRun program(*session,
                           {EMBERTRAIL_BINARY, "--replay", recording, "--frames-to", into});
        // A replay that has not ended within the limit gives no status and is returned as -1,
        // which fails the callers' check for 0.
        const auto status = program.waitForExit(60);
        if (output != nullptr) *output = program.standardOutput();
        return status.value_or(-1);
    }

    // Static because gtest makes a new fixture object for each test, while the X server and the
    // files must outlast them all. SetUpTestSuite creates the session and TearDownTestSuite
    // deletes it.
    static XvfbSession* session;
    static std::string folder;
    static std::string recording;
    static std::string live;
    static std::string liveOutput;
    static std::string liveError;
};

XvfbSession* Performance::session = nullptr;
std::string Performance::folder;
std::string Performance::recording;
std::string Performance::live;
std::string Performance::liveOutput;
std::string Performance::liveError;

TEST_F(Performance, TheRecordingHoldsEveryKindOfInputBitForBit) {
    const Read read = readRecording(recording);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.header.seed, 4000000007u);
    EXPECT_EQ(read.header.width, width);
    EXPECT_EQ(read.header.height, height);
    // The whole list is compared, order included, so an extra line fails as surely as a missing
    // one. Moves with no button held, such as the one to 100 100 before the press, must leave no
    // line.
    const std::vector<std::string> expected = {
        "/tuio/2Dcur sset i7" + f(0.5f) + f(0.25f) + f(0) + f(0) + f(0),
        "pointer press 100 100 0",
        "pointer drag 120 110 0",
        "pointer drag 140 130 0",
        "pointer release 140 130 0",
        "/msaremote/accelerometer" + f(0.01f) + f(-0.02f) + f(0.1234567f),
        "/any/kinds i-2147483648" + f(0.1f) + " stext",
        "/embertrail/clear",
        "/tuio/2Dcur sset i8" + f(0.25f) + f(0.75f) + f(0) + f(0) + f(0),
        "pointer press 200 50 0",
        "pointer release 200 50 0",
    };
    EXPECT_EQ(read.lines, expected);
    EXPECT_GT(read.framesDrawn, 10);
}

TEST_F(Performance, ItsReplayGivesTheLiveFramesNumberForNumberAndTheSameLines) {
    const std::string replayed = folder + "/replayed";
    std::string output;
    ASSERT_EQ(replayInto(replayed, &output), 0);
    const std::int32_t drawn = readRecording(recording).framesDrawn;
    int missing = 0;
    EXPECT_EQ(picturesIn(replayed, drawn, &missing), drawn);
    EXPECT_EQ(missing, 0) << "a replay saves every frame";
    // The folder was new, so a picture past the last recorded frame can only have come from this
    // replay.
    EXPECT_FALSE(exists(pngpicture::nameOf(replayed, drawn + 1)))
        << "the replay ran past the recording";

    int compared = 0;
    for (int frame = 1; frame <= drawn; ++frame) {
        if (!exists(pngpicture::nameOf(live, frame))) continue;
        const Picture shown = pngpicture::read(pngpicture::nameOf(live, frame));
        // Checked before the comparison, since two empty pictures would count as equal.
        ASSERT_EQ(shown.width, width) << frame;
        ASSERT_TRUE(pngpicture::read(pngpicture::nameOf(replayed, frame)) == shown)
            << "frame " << frame;
        ++compared;
    }
    // A live frame the disk could not take at once is left out; on a loaded machine many may
    // be, but never all.
    EXPECT_GE(compared, 10);
    EXPECT_EQ(output, liveOutput);
    // Keeps the comparison above from passing on two outputs that are both empty or lack the
    // cursors. The line breaks on both sides ask for a whole line.
    EXPECT_NE(liveOutput.find("\n8 0.25 0.75\n"), std::string::npos) << liveOutput;
}

TEST_F(Performance, TheSameRecordingReplayedTwiceGivesIdenticalFrames) {
    const std::string first = folder + "/first";
    const std::string second = folder + "/second";
    ASSERT_EQ(replayInto(first), 0);
    ASSERT_EQ(replayInto(second), 0);
    const std::int32_t drawn = readRecording(recording).framesDrawn;
    bool sawCursor = false;
    for (int frame = 1; frame <= drawn; ++frame) {
        const Picture one = pngpicture::read(pngpicture::nameOf(first, frame));
        ASSERT_EQ(one.width, width) << frame;
        ASSERT_TRUE(pngpicture::read(pngpicture::nameOf(second, frame)) == one)
            << "frame " << frame;
        // The first cursor's discs, at half the width and a quarter of the height.
        const unsigned char* p = &one.rgb[(std::size_t(height / 4) * width + width / 2) * 3];
        // One frame with the red pixel is enough, as the discs come and go. The spot is row 60,
        // column 160, so its bytes start at (60 * 320 + 160) * 3 = 58080.
        sawCursor = sawCursor || (p[0] == 255 && p[1] == 0 && p[2] == 0);
    }
    EXPECT_TRUE(sawCursor) << "the replayed cursor drew nothing where it was";
}

// Picture n is the frame drawn after n updates: the first picture without a disc is the one
// after the clear's frame, and the picture before it still shows the discs. One read after the
// swap would hold the frame before.
TEST_F(Performance, EachPictureIsTheFrameOfItsNumber) {
    const std::string replayed = folder + "/numbered";
    ASSERT_EQ(replayInto(replayed), 0);
    ofRecordingStream stream(std::make_unique<std::istringstream>(readFile(recording)));
    ASSERT_TRUE(stream.readHeader());
    ofFrameInput input;
    // Stays -1 if no clear is found. The check below also rules out frame 0, because the pictures
    // are numbered from 1 and there would be none to show the discs before the clear.
    std::int32_t clearFrame = -1;
    while (stream.readNext(&input) == ofRecordingStream::Next::frame) {
        for (const ofxOscMessage& message : input.messages) {
            if (message.getAddress() == "/embertrail/clear") clearFrame = input.frame;
        }
    }
    ASSERT_GT(clearFrame, 0);
    const auto discPixels = [](const Picture& picture) {
        int count = 0;
        for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
            count += picture.rgb[i] == 255 && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 0;
        }
        return count;
    };
    // An input's frame number counts the updates before it. A clear at frame 41 is taken in by
    // update 42, so picture 41 must still have its discs and picture 42 must have none.
    EXPECT_GT(discPixels(pngpicture::read(pngpicture::nameOf(replayed, clearFrame))), 100);
    EXPECT_EQ(discPixels(pngpicture::read(pngpicture::nameOf(replayed, clearFrame + 1))), 0);
}

TEST_F(Performance, AWindowOfAnotherSizeIsRefusedAndTheRecordedOneTaken) {
    // Without DISPLAY no window can be opened, so getting this message shows that the sizes are
    // compared before the program reaches for the screen.
    const shellrun::Result other =
        shellrun::run("env -u DISPLAY " + std::string(EMBERTRAIL_BINARY) + " --replay " +
                      recording + " --window 640x480");
    EXPECT_EQ(other.status, 2) << other.err;
    EXPECT_NE(other.err.find("embertrail: --window 640x480: " + recording +
                             " was recorded in a window of 320x240"),
              std::string::npos)
        << other.err;
    // The size that matches is no change: the replay runs.
    ProgramRun program(*session, {EMBERTRAIL_BINARY, "--replay", recording, "--window", "320x240"});
    EXPECT_EQ(program.waitForExit(60), 0) << program.standardError();
}

// A recording cut short or garbled plays up to where it breaks, then ends with status 1 and
// the file and byte offset; one that is not a recording at all opens no window.
TEST_F(Performance, ABrokenRecordingIsRefusedWithTheFileAndTheOffset) {
    const std::string bytes = readFile(recording);
    const std::vector<std::size_t> packets = readRecording(recording).packetOffsets;
    ASSERT_GE(packets.size(), 5u);
    // Three whole packets stand before the break, so the program has something to read before it
    // meets the damage.
    const std::size_t third = packets[3];
    struct Case {
        const char* what;
        std::string bytes;
        std::string said;
    };
    // The truncated copy keeps the length and six bytes of the packet, and the offset reported is
    // where the file ends. The garbled one swaps "#bundle" for "#bungle", also seven bytes, so the
    // length still holds and the offset is that of the contents, four bytes after the packet's
    // start.
    const std::vector<Case> cases = {
        {"truncated", bytes.substr(0, third + 10),
         ": byte " + std::to_string(third + 10) + ": cut short in the packet of "},
        {"garbled", bytes.substr(0, third + 4) + "#bungle" + bytes.substr(third + 11),
         ": byte " + std::to_string(third + 4) + ": a frame that is not an OSC bundle"},
        {"foreign", readFile(pngpicture::nameOf(live, 1)), ": byte 0: not a recording: "},
        {"missing", "", ": byte 0: cannot be read: No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.what + ".osc";
        // Empty bytes mean that no file is written, which is what makes the "missing" case.
        if (!c.bytes.empty()) writeFile(path, c.bytes);
        ProgramRun program(*session, {EMBERTRAIL_BINARY, "--replay", path});
        EXPECT_EQ(program.waitForExit(60), 1) << c.what;
        EXPECT_NE(program.standardError().find("embertrail: " + path + c.said), std::string::npos)
            << c.what << ": " << program.standardError();
    }
}

// A recording of a million empty frames: the pointer and the network have no say in it, and
// Escape still ends it.
TEST(Recording, AReplayTakesNothingFromThePointerOrTheNetworkAndEscapeEndsIt) {
    char pattern[] = "/tmp/embertrail-replay-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/long.osc";
    std::vector<char> bytes = ofRecordingHeaderBytes({5, width, height});
    // "/embertrail/end" ,i 1000000
    const std::string end("\0\0\0\x18/embertrail/end\0,i\0\0\0\x0f\x42\x40", 28);
    // The end packet is 28 bytes: a length of 0x18 = 24, the address with its terminator in 16,
    // the type tag in 4, and 0x000f4240 = 1000000 in 4. Its string is built with an explicit
    // length because it would otherwise stop at the first zero byte.
    bytes.insert(bytes.end(), end.begin(), end.end());
    writeFile(path, std::string(bytes.begin(), bytes.end()));

    XvfbSession session;
    ProgramRun program(session, {EMBERTRAIL_BINARY, "--replay", path});
    ASSERT_TRUE(session.waitForPixel(width / 2, height / 2, orange, 20)) << program.standardError();
    // -H drops the heading, so ss prints nothing at all when no UDP socket is bound to the port.
    EXPECT_EQ(session.output("ss -Hlun 'sport = :12345'"), "") << "the replay opened a socket";
    ASSERT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 1 0.5 0.5 0 0 0"), 0);
    ASSERT_EQ(session.shell("xdotool mousemove 100 100 mousedown 1 mousemove 150 120 "
                            "mousemove 200 140 mouseup 1"),
              0);
    // Gives the replay time to draw more frames, so that a disc wrongly made from this input would
    // be on the screen when it is captured.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const xsession::Screenshot shot = session.capture();
    EXPECT_EQ(shot.count(xsession::discRed, 0, 0, width, height), 0) << "a disc was drawn";
    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    EXPECT_EQ(program.waitForExit(20), 0);
    // The greeting is printed in a replay too, though no socket is open. A cursor taken from the
    // network would have added a line of its own.
    EXPECT_EQ(program.standardOutput(), "listening for osc messages on port 12345\n");
    std::system(("rm -rf " + folder).c_str());
}

TEST(Recording, AFullDiskEndsTheRecordingAndTheProgramGoesOn) {
    XvfbSession session;
    // /dev/full can be opened, but writes to it fail for lack of space. The failure therefore
    // comes while recording, not when the path is checked at the start.
    ProgramRun program(session,
                       {EMBERTRAIL_BINARY, "--window", "320x240", "--record", "/dev/full"});
    ASSERT_TRUE(session.waitForPixel(width / 2, height / 2, orange, 20)) << program.standardError();
    ASSERT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 1 0.5 0.5 0 0 0"), 0);
    // The program prints the cursor's number and position, which shows that it goes on handling
    // input although it cannot record it.
    ASSERT_TRUE(program.waitForOutput("1 0.5 0.5\n", 20));
    // Keys go where the pointer is, with no window manager.
    ASSERT_EQ(session.shell("xdotool mousemove 100 100 key Escape"), 0);
    EXPECT_EQ(program.waitForExit(20), 0);
    const std::string said = program.standardError();
    EXPECT_NE(said.find("embertrail: /dev/full: recording ended after 0 bytes: No space left on "
                        "device\n"),
              std::string::npos)
        << said;
    // The count is exactly 1 because a single datagram was sent. Neither the pointer's move with
    // no button held nor Escape adds to it.
    EXPECT_NE(said.find("embertrail: /dev/full: 1 frames with input were not recorded\n"),
              std::string::npos)
        << said;
}

// What the new options refuse, before anything opens.
TEST(Recording, BadValuesOfItsOptionsAreRefused) {
    // Status 2 is for a command line that is wrong in itself, status 1 for a path that turns out
    // to be unusable. The accepted seeds are those of an unsigned 32-bit integer, so 4294967296 is
    // the first one too large.
    const struct {
        const char* arguments;
        int status;
        const char* said;
    } cases[] = {
        {"--seed -1", 2, "--seed takes a whole number from 0 to 4294967295, not \"-1\""},
        {"--seed 4294967296", 2, "not \"4294967296\""},
        {"--seed 1.5", 2, "not \"1.5\""},
        {"--seed seven", 2, "not \"seven\""},
        {"--seed=", 2, "not \"\""},
        {"--seed", 2, "--seed needs a value"},
        {"--record=", 2, "--record takes a path, not \"\""},
        {"--replay=", 2, "--replay takes a path, not \"\""},
        {"--frames-to=", 2, "--frames-to takes a path, not \"\""},
        {"--record", 2, "--record needs a value"},
        {"--seed 1 --replay any.osc", 2, "--seed and --replay: the recording holds its seed"},
        {"--record same.osc --replay same.osc", 2,
         "--record would overwrite the file --replay plays"},
        {"--replay /nonexistent/x.osc", 1,
         "embertrail: /nonexistent/x.osc: byte 0: cannot be read: No such file or directory"},
        {"--record /nonexistent/x.osc", 1,
         "embertrail: /nonexistent/x.osc: cannot be written: No such file or directory"},
        {"--frames-to /nonexistent", 1,
         "embertrail: /nonexistent: frames cannot be saved there: No such file or directory"},
        {"--frames-to /etc/hostname", 1,
         "embertrail: /etc/hostname: frames cannot be saved there: not a folder"},
    };
    for (const auto& bad : cases) {
        // Runs in /tmp so that relative names such as same.osc do not touch the working folder,
        // and without DISPLAY so that a case slipping past the checks could not open a window.
        const shellrun::Result run = shellrun::run(
            "cd /tmp && env -u DISPLAY " + std::string(EMBERTRAIL_BINARY) + " " + bad.arguments);
        EXPECT_EQ(run.status, bad.status) << bad.arguments << ": " << run.err;
        // Nothing on standard output means the program stopped before its greeting line.
        EXPECT_EQ(run.out, "") << bad.arguments;
        EXPECT_NE(run.err.find(bad.said), std::string::npos) << bad.arguments << ": " << run.err;
    }
}

}  // namespace
