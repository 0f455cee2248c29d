// embertrail-remote's packets, gestures, replay files and command line, without a network.
#include <gtest/gtest.h>
#include <osc/OscOutboundPacketStream.h>

#include <cmath>
#include <sstream>

#include "commandLine.h"
#include "gesture.h"
#include "oscPackets.h"
#include "replay.h"
#include "tuio_stream_checker.h"

namespace {

using remote::Cursor;
using remote::Shape;

// Velocities and acceleration keep the values a fresh Cursor has, so tests built on this look only
// at id and position.
Cursor cursorAt(int id, float x, float y) {
    Cursor cursor;
    cursor.id = id;
    cursor.x = x;
    cursor.y = y;
    return cursor;
}

// One packet goes in as one datagram: take counts its calls and expects a complete bundle in every
// one.
void feed(tuio::StreamChecker& checker, const remote::Packet& packet) {
    checker.take(packet.data(), packet.size());
}

// Four frames walk cursors through their lives: 4 appears, 5 joins it, 4 is left out and so
// lifted, and an empty frame lifts 5. The frames must be fed in this order, since the checker
// judges each against the ones before.
TEST(RemoteTuio, FramesAreAWellFormedStreamThatATuioClientFollows) {
    remote::TuioFrames frames("embertrail-remote@test");
    tuio::StreamChecker checker;
    feed(checker, frames.next({cursorAt(4, 0.1f, 0.2f)}));
    feed(checker, frames.next({cursorAt(4, 0.3f, 0.4f), cursorAt(5, 0.9f, 0.8f)}));
    feed(checker, frames.next({cursorAt(5, 0.7f, 0.6f)}));
    // This has to be asked before the empty frame goes in: cursor 4 is already gone and 5 is still
    // down.
    EXPECT_EQ(checker.liveCursors().size(), 1u);
    feed(checker, frames.next({}));

    // Comparing with an empty vector, instead of asking empty(), makes a failure print the
    // breaches themselves.
    EXPECT_EQ(checker.problems(), std::vector<std::string>{});
    // An ASSERT, because the lines below index up to frame 3 and would read past the end of a
    // shorter list.
    ASSERT_EQ(checker.frames().size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        // Numbering starts at 1, so index 0 holds fseq 1 and index 3 holds fseq 4.
        EXPECT_EQ(checker.frames()[k].fseq, std::int32_t(k + 1));
        EXPECT_EQ(checker.frames()[k].source, "embertrail-remote@test");
    }
    EXPECT_EQ(checker.frames()[1].alive, (std::vector<std::int32_t>{4, 5}));
    EXPECT_FLOAT_EQ(checker.frames()[1].sets.at(5).x, 0.9f);
    EXPECT_FLOAT_EQ(checker.frames()[2].sets.at(5).y, 0.6f);
    // Sessions are listed in order of first appearance and stay listed after their cursor is
    // lifted, unlike liveCursors.
    EXPECT_EQ(checker.sessions(), (std::vector<std::int32_t>{4, 5}));
    EXPECT_TRUE(checker.liveCursors().empty()) << "the last frame lifts every cursor";
    // Frames 1 to 4 have been handed out, the empty one included, so 5 is the number still to be
    // used.
    EXPECT_EQ(frames.nextFrameNumber(), 5);
}

// The checker must catch what a sloppy sender gets wrong, or the stream test above proves nothing.
TEST(RemoteTuio, TheCheckerRejectsBrokenStreams) {
    using Build = void (*)(osc::OutboundPacketStream&);
    // The breach text doubles as the expected message: it must occur inside the problem the
    // checker reports. Every packet breaks a single rule, so that no other breach can be reported
    // in its place.
    const struct {
        const char* breach;
        Build build;
    } cases[] = {
        {"set before alive",
         [](osc::OutboundPacketStream& s) {
             // The set has the right types, sifffff, and an fseq follows, which leaves the order
             // as the only thing wrong.
             s << osc::BeginBundleImmediate << osc::BeginMessage("/tuio/2Dcur") << "set" << 1 << 0.f
               << 0.f << 0.f << 0.f << 0.f << osc::EndMessage << osc::BeginMessage("/tuio/2Dcur")
               << "alive" << 1 << osc::EndMessage << osc::BeginMessage("/tuio/2Dcur") << "fseq" << 9
               << osc::EndMessage << osc::EndBundle;
         }},
        {"without fseq",
         [](osc::OutboundPacketStream& s) {
             // An alive without ids is a legal frame with no cursors, so only the absent fseq
             // counts here.
             s << osc::BeginBundleImmediate << osc::BeginMessage("/tuio/2Dcur") << "alive"
               << osc::EndMessage << osc::EndBundle;
         }},
        {"lone message",
         [](osc::OutboundPacketStream& s) {
             s << osc::BeginMessage("/tuio/2Dcur") << "alive" << osc::EndMessage;
         }},
        {"set with the types sifff",
         [](osc::OutboundPacketStream& s) {
             // Three floats follow the id where five belong. Cursor 1 is alive and fseq 9 lies
             // above the earlier 1, so neither of those rules interferes.
             s << osc::BeginBundleImmediate << osc::BeginMessage("/tuio/2Dcur") << "alive" << 1
               << osc::EndMessage << osc::BeginMessage("/tuio/2Dcur") << "set" << 1 << 0.f << 0.f
               << 0.f << osc::EndMessage << osc::BeginMessage("/tuio/2Dcur") << "fseq" << 9
               << osc::EndMessage << osc::EndBundle;
         }},
        {"fseq 1 after 1",
         [](osc::OutboundPacketStream& s) {
             // The good frame fed before this one already carried fseq 1, and an equal number is
             // refused just as a lower one is.
             s << osc::BeginBundleImmediate << osc::BeginMessage("/tuio/2Dcur") << "alive"
               << osc::EndMessage << osc::BeginMessage("/tuio/2Dcur") << "fseq" << 1
               << osc::EndMessage << osc::EndBundle;
         }},
    };
    // A valid frame goes in first, both to show that the checker accepts one and to give the
    // repeated fseq something to collide with.
    for (const auto& broken : cases) {
        tuio::StreamChecker checker;
        feed(checker, remote::TuioFrames("first").next({}));
        char buffer[1024];
        osc::OutboundPacketStream stream(buffer, sizeof buffer);
        broken.build(stream);
        checker.take(stream.Data(), stream.Size());
        // Exactly one problem: the good frame adds none, and take stops at the first breach it
        // finds in a datagram.
        ASSERT_EQ(checker.problems().size(), 1u) << broken.breach;
        EXPECT_NE(checker.problems()[0].find(broken.breach), std::string::npos)
            << checker.problems()[0];
    }
}

TEST(RemoteGesture, ShapesStayOnScreenAndHaveTheirForm) {
    // The shapes are given in fractions of the screen, so roundness can only be judged after
    // scaling to a real size. With 1024 by 768, a radius of 0.3 of the height is 230.4 pixels,
    // which is 0.225 of the width but 0.3 of the height.
    constexpr double width = 1024;
    constexpr double height = 768;
    for (const Shape shape : {Shape::eight, Shape::circle, Shape::line}) {
        // 101 samples, so that both phase 0 and phase 1 are among them.
        for (int k = 0; k <= 100; ++k) {
            const Cursor c = remote::pointOn(shape, k / 100.0);
            EXPECT_GE(c.x, 0.1f);
            EXPECT_LE(c.x, 0.9f);
            EXPECT_GE(c.y, 0.1f);
            EXPECT_LE(c.y, 0.9f);
        }
    }
    // The eight crosses the centre at the start, halfway and the end, its loops left and right.
    for (const double phase : {0.0, 0.5, 1.0}) {
        // A tolerance is needed because the coordinates are floats, which near 0.5 are spaced up
        // to about 6e-8 apart.
        EXPECT_NEAR(remote::pointOn(Shape::eight, phase).x, 0.5, 1e-6);
        EXPECT_NEAR(remote::pointOn(Shape::eight, phase).y, 0.5, 1e-6);
    }
    EXPECT_GT(remote::pointOn(Shape::eight, 0.25).x, 0.75);
    EXPECT_LT(remote::pointOn(Shape::eight, 0.75).x, 0.25);
    // The circle is round on the program's screen, closed after one pass.
    for (int k = 0; k <= 20; ++k) {
        const Cursor c = remote::pointOn(Shape::circle, k / 20.0);
        // Both offsets are turned into pixels before the distance is taken; measured in fractions,
        // the same circle would look like an ellipse.
        EXPECT_NEAR(std::hypot((c.x - 0.5) * width, (c.y - 0.5) * height), 0.3 * height, 0.01);
    }
    // The line rises from the lower left to the upper right.
    const Cursor from = remote::pointOn(Shape::line, 0);
    const Cursor to = remote::pointOn(Shape::line, 1);
    EXPECT_LT(from.x, to.x);
    // y grows downwards, so a line that rises on screen ends with the smaller y.
    EXPECT_GT(from.y, to.y);
}

TEST(RemoteGesture, AStrokeHasOneFramePerTickFromStartToEndWithItsVelocities) {
    // 2 seconds at 30 frames a second give 60 frames. The first sits on phase 0 and the last on
    // phase 1, so there are 59 steps between them.
    const auto frames = remote::stroke(Shape::line, 2, 30, 9);
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_FLOAT_EQ(frames.front().x, remote::pointOn(Shape::line, 0).x);
    EXPECT_FLOAT_EQ(frames.back().y, remote::pointOn(Shape::line, 1).y);
    // The first frame has no predecessor to measure a movement from, so its velocity is zero.
    EXPECT_EQ(frames.front().velocityX, 0);
    for (std::size_t k = 1; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].id, 9);
        // Velocity is the move since the previous frame times the frame rate, in screen widths per
        // second. The factor 30 also enlarges the rounding of the float positions, hence the
        // tolerance.
        EXPECT_NEAR(frames[k].velocityX, (frames[k].x - frames[k - 1].x) * 30, 1e-4);
        EXPECT_NEAR(frames[k].velocityY, (frames[k].y - frames[k - 1].y) * 30, 1e-4);
    }
    // A line is drawn at a steady pace: no acceleration after the first step.
    EXPECT_NEAR(frames[30].acceleration, 0, 1e-2);
    // Too short a stroke still has a start and an end.
    EXPECT_EQ(remote::stroke(Shape::eight, 0, 60, 1).size(), 2u);
}

TEST(RemoteReplay, ReadsTimedMessagesWithOscsendTypes) {
    // Five lines yield three messages: the comment and the blank line are skipped, and spaces
    // before the time or between the words do not matter.
    std::istringstream file(
        "# a tilt, then a touch\n"
        "\n"
        "0     /msaremote/accelerometer fff 0.1 -0.5 3\n"
        "  0.25 /tuio/2Dcur sifffff set 7 0.5 0.25 0 0 0\n"
        "1.5 /ping\n");
    const auto messages = remote::readReplay(file, "demo.txt");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].seconds, 0);
    EXPECT_EQ(messages[0].message.address, "/msaremote/accelerometer");
    ASSERT_EQ(messages[0].message.arguments.size(), 3u);
    EXPECT_FLOAT_EQ(messages[0].message.arguments[1].real, -0.5f);
    // Exact comparison works because 0.25 has an exact binary form.
    EXPECT_EQ(messages[1].seconds, 0.25);
    ASSERT_EQ(messages[1].message.arguments.size(), 7u);
    EXPECT_EQ(messages[1].message.arguments[0].type, 's');
    EXPECT_EQ(messages[1].message.arguments[0].text, "set");
    EXPECT_EQ(messages[1].message.arguments[1].type, 'i');
    EXPECT_EQ(messages[1].message.arguments[1].integer, 7);
    // A message may end after its address; it then has no type word and no arguments.
    EXPECT_TRUE(messages[2].message.arguments.empty());
}

TEST(RemoteReplay, NamesTheLineAndTheReasonOfAnythingItCannotRead) {
    // The cases cover the time, the address, a count of types that differs from the count of
    // values in either direction, and single values. For example, 99999999999 is a whole number
    // but exceeds the int32 maximum of 2147483647.
    const struct {
        std::string line;
        const char* reason;
    } cases[] = {
        {"soon /a f 1", "not a time"},
        {"-1 /a f 1", "not a time"},
        {"1 a f 1", "OSC address"},
        {"1 /a ff 1", "more arguments"},
        {"1 /a f 1 2", "has no type"},
        {"1 /a i 1.5", "not an int32"},
        {"1 /a i 99999999999", "not an int32"},
        {"1 /a f x", "not a number"},
        {"1 /a d 1", "not one of i, f, s"},
        {"1 /a s " + std::string(5000, 'x'), "longer than 4096"},
    };
    for (const auto& bad : cases) {
        // The bad line comes second, after a good one, so the error must count lines from 1 and
        // say 2.
        std::istringstream file(std::string("0.5 /fine\n") + bad.line + "\n");
        try {
            remote::readReplay(file, "f.txt");
            // ADD_FAILURE records the failure and lets the loop go on, so one wrongly accepted
            // line does not hide the rest.
            ADD_FAILURE() << "accepted: " << bad.line;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("f.txt:2: "), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find(bad.reason), std::string::npos)
                << error.what();
        }
    }
    // Times must not run backwards from one message to the next; here 1 follows 2.
    std::istringstream backwards("2 /a\n1 /b\n");
    EXPECT_THROW(remote::readReplay(backwards, "f.txt"), std::runtime_error);
}

TEST(RemoteCommandLine, ReadsTheCommandsWithTheirOptionsAnywhere) {
    using Kind = remote::Command::Kind;
    // The words start with the command or an option; the program's own name is not among them.
    const auto parse = [](std::vector<std::string> words) {
        return remote::parseCommandLine(words);
    };
    // With no options given, the defaults show: loopback, port 12345 and a TTL of 1.
    const auto eight = parse({"gesture", "eight"});
    EXPECT_EQ(eight.kind, Kind::gesture);
    EXPECT_EQ(eight.shape, Shape::eight);
    EXPECT_EQ(eight.host, "127.0.0.1");
    EXPECT_EQ(eight.port, 12345);
    EXPECT_EQ(eight.ttl, 1);

    // Options may stand before or after the command, and take their value after an equals sign or
    // as the next word.
    const auto circle =
        parse({"--port=9000", "gesture", "circle", "--seconds", "1.5", "--fps=25", "--id", "3"});
    EXPECT_EQ(circle.shape, Shape::circle);
    EXPECT_EQ(circle.port, 9000);
    EXPECT_EQ(circle.seconds, 1.5);
    EXPECT_EQ(circle.fps, 25);
    EXPECT_EQ(circle.id, 3);

    // A leading dash does not make -0.1 an option: numbers are taken as the command's values. 2e-1
    // shows that exponents are read, giving 0.2.
    const auto tilt = parse({"tilt", "-0.1", "0", "2e-1", "--host", "localhost"});
    EXPECT_EQ(tilt.kind, Kind::tilt);
    EXPECT_FLOAT_EQ(tilt.q, -0.1f);
    EXPECT_FLOAT_EQ(tilt.e, 0.2f);
    EXPECT_EQ(tilt.host, "localhost");

    const auto cursor = parse({"cursor", "0.5", "0.25"});
    EXPECT_EQ(cursor.kind, Kind::cursor);
    EXPECT_FLOAT_EQ(cursor.y, 0.25f);
    // A lone dash is likewise an ordinary word and arrives unchanged as the file.
    EXPECT_EQ(parse({"replay", "-"}).file, "-");
    // Help wins over the missing numbers: tilt alone would be a usage error.
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(parse({"tilt", help}).kind, Kind::help) << help;
    }
    EXPECT_EQ(parse({"help"}).kind, Kind::help);
    EXPECT_EQ(parse({"clear", "--host", "10.0.0.2"}).kind, Kind::clear);
    const auto group = parse({"--host", "239.255.0.1", "--ttl", "4", "gesture", "line"});
    EXPECT_EQ(group.host, "239.255.0.1");
    EXPECT_EQ(group.ttl, 4);
    // 255 is the highest TTL accepted; 256 is among the refused ones below.
    EXPECT_EQ(parse({"tilt", "0", "0", "0", "--ttl=255"}).ttl, 255);
}

TEST(RemoteCommandLine, SaysWhatIsWrongWithABadOne) {
    // Each reason is a fragment that the error message must contain, so the wording around it may
    // change freely. The values 0 and 256 sit just outside the TTL range at both ends.
    const struct {
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {{}, "gesture, cursor, tilt, clear or replay"},
        {{"clear", "now"}, "usage: embertrail-remote clear"},
        {{"clear", "--id", "2"}, "--id does not apply to clear"},
        {{"wave"}, "unknown command \"wave\""},
        {{"gesture", "square"}, "eight, circle or line"},
        {{"gesture"}, "usage: embertrail-remote gesture"},
        {{"tilt", "1", "2"}, "usage: embertrail-remote tilt Q W E"},
        {{"cursor", "left", "0"}, "X must be a number"},
        {{"tilt", "0", "0", "0", "--seconds", "2"}, "--seconds does not apply to tilt"},
        {{"gesture", "line", "--fps", "0"}, "--fps must lie between 1 and 1000"},
        {{"gesture", "line", "--seconds", "nan"}, "--seconds must be a number"},
        {{"--port", "70000", "tilt", "0", "0", "0"}, "--port must lie between 1 and 65535"},
        {{"--port", "80.5", "tilt", "0", "0", "0"}, "whole number"},
        {{"tilt", "0", "0", "0", "--port"}, "--port needs a value"},
        {{"--ttl", "0", "clear"}, "--ttl must lie between 1 and 255, not 0"},
        {{"--ttl", "256", "clear"}, "--ttl must lie between 1 and 255"},
        {{"--ttl", "1.5", "clear"}, "--ttl must be a whole number"},
        {{"--ttl", "many", "clear"}, "--ttl must be a number"},
        {{"clear", "--ttl"}, "--ttl needs a value"},
        {{"--verbose", "tilt", "0", "0", "0"}, "unknown option --verbose"},
    };
    for (const auto& bad : cases) {
        try {
            remote::parseCommandLine(bad.words);
            ADD_FAILURE() << "accepted: " << ::testing::PrintToString(bad.words);
        } catch (const remote::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(bad.reason), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
