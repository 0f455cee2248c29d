// The real program's command line: help, the version, a bound on the trail, and bad command
// lines, which end it before it opens anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell_run.h"
#include "xsession.h"

using xsession::orange;
using xsession::ProgramRun;
using xsession::XvfbSession;

namespace {

// Without a display: whatever gets as far as opening the window fails there instead.
shellrun::Result runWithoutDisplay(const std::string& arguments) {
    // The arguments are pasted into a shell command as they stand, so a caller that wants a space
    // inside one argument quotes it for the shell, as the table of bad lines does with '--window=
    // 640x480'. Only the program's environment loses DISPLAY; the test's own keeps it.
    return shellrun::run("env -u DISPLAY " + std::string(EMBERTRAIL_BINARY) + " " + arguments);
}

// Both options run with no display, so status 0 also shows that they were answered before the
// window was opened.
TEST(CommandLine, HelpAndVersionAnswerWithoutOpeningAnything) {
    const shellrun::Result help = runWithoutDisplay("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    // rfind with position 0 can match only at the very start: it gives 0 for a prefix and npos
    // otherwise, without searching the rest of the text.
    EXPECT_EQ(help.out.rfind("Usage: embertrail [--max-trail N]\n", 0), 0u) << help.out;
    // Each part is looked for anywhere in the text, so the help may reorder or reword its
    // descriptions without failing here. The last part is an OSC address, not an option.
    for (const char* part : {"--max-trail N", "--window WxH", "--port N", "--multicast GROUP",
                             "--region X0,Y0,X1,Y1", "--trail-per-cursor", "--fps N", "--no-status",
                             "--help", "--version", "/embertrail/clear"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    // The limit holds for every line. The size is in bytes, which equals columns only while the
    // help is plain ASCII.
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << "too wide for a terminal: " << line;
    }
    EXPECT_EQ(help.err, "");
    // It fits a terminal of 80 columns.
    for (std::size_t at = 0; at < help.out.size(); at = help.out.find('\n', at) + 1) {
        // A last line without a newline gives npos here. The break must come before the loop's own
        // step, where npos + 1 would wrap to 0 and start again from the first line for ever.
        const std::size_t end = help.out.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = help.out.substr(at, end - at);
        // Picks the lines of three options and the continuation lines, known by their run of
        // leading spaces.
        if (line.find("--port") != std::string::npos ||
            line.find("--multicast") != std::string::npos ||
            line.find("--region") != std::string::npos ||
            line.rfind("                  ", 0) == 0) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }

    // EMBERTRAIL_VERSION is joined to the text around it as a string literal, and the newline
    // right after it makes the check fail if anything else follows the version on that line.
    const shellrun::Result version = runWithoutDisplay("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    // The version alone on the first line, then the licence, as GNU programs give them.
    EXPECT_EQ(version.out.rfind("embertrail " EMBERTRAIL_VERSION "\nCopyright (C) ", 0), 0u)
        << version.out;
    // The leading newline demands that the licence starts a line of its own.
    EXPECT_NE(version.out.find("\nLicense MIT: "), std::string::npos) << version.out;
}

// Each row is one run of the program. It must end with status 2, write nothing to standard output,
// and give the reason on the first line of standard error with the usage after it.
TEST(CommandLine, ABadOneIsSaidWithTheUsageAndEndsItWithStatusTwo) {
    const struct {
        // Shell text, not a split argument list: quotes are taken off by the shell before the
        // program sees the value.
        const char* arguments;
        // What the first line of standard error must end with. One row for an option usually holds
        // the whole sentence and its other rows only the tail, such as not "abc", which still
        // proves that the value is quoted back exactly.
        const char* reason;
    } cases[] = {
        {"--max-trail -1",
         "--max-trail takes a whole number of points from 1 to 100000000, not \"-1\""},
        {"--max-trail 0", "not \"0\""},
        {"--max-trail abc", "not \"abc\""},
        {"--max-trail=2.5", "not \"2.5\""},
        {"--max-trail 99999999999999999999", "not \"99999999999999999999\""},
        {"--max-trail", "--max-trail needs a value"},
        {"--window 0x0",
         "--window takes a size WxH, each side a whole number of pixels from 1 to 16384, "
         "not \"0x0\""},
        {"--window 640", "not \"640\""},
        {"--window x480", "not \"x480\""},
        {"--window 640x", "not \"640x\""},
        {"--window 640x0", "not \"640x0\""},
        {"--window 100000x100000", "not \"100000x100000\""},
        {"--window 16385x480", "not \"16385x480\""},
        {"--window 640x16385", "not \"640x16385\""},
        {"--window wide", "not \"wide\""},
        {"--window -640x480", "not \"-640x480\""},
        {"--window 640x-480", "not \"640x-480\""},
        {"--window 640x480x", "not \"640x480x\""},
        {"--window 640x480px", "not \"640x480px\""},
        {"--window 640X480", "not \"640X480\""},
        {"'--window= 640x480'", "not \" 640x480\""},
        {"--window 99999999999999999999x480", "not \"99999999999999999999x480\""},
        {"--window", "--window needs a value"},
        {"--window 640x480+10",
         "--window takes its place as +X+Y after the size, each a whole number of pixels from 0 "
         "to 32767, not \"640x480+10\""},
        {"--window 640x480+", "not \"640x480+\""},
        {"--window 640x480++", "not \"640x480++\""},
        {"--window 640x480+10+", "not \"640x480+10+\""},
        {"--window 640x480+10+20+30", "not \"640x480+10+20+30\""},
        {"--window 640x480-10-20", "not \"640x480-10-20\""},
        {"--window 640x480+-10+20", "not \"640x480+-10+20\""},
        {"--window 640x480+32768+0", "not \"640x480+32768+0\""},
        {"--window 640x480+0+32768", "not \"640x480+0+32768\""},
        {"'--window=640x480+ 1+2'", "not \"640x480+ 1+2\""},
        {"--window +10+20",
         "--window takes a size WxH, each side a whole number of pixels from 1 to 16384, not "
         "\"+10+20\""},
        {"--window 0x480+10+20", "not \"0x480+10+20\""},
        {"--monitor -1", "--monitor takes a monitor's number from 0 to 255, not \"-1\""},
        {"--monitor 256", "not \"256\""},
        {"--monitor 1.5", "not \"1.5\""},
        {"--monitor left", "not \"left\""},
        {"--monitor=", "not \"\""},
        {"--monitor", "--monitor needs a value"},
        {"--wall 3",
         "--wall takes a grid COLSxROWS, each a whole number of screens from 1 to 64, not \"3\""},
        {"--wall 0x1", "not \"0x1\""},
        {"--wall 3x0", "not \"3x0\""},
        {"--wall 65x1", "not \"65x1\""},
        {"--wall 3x", "not \"3x\""},
        {"--wall x1", "not \"x1\""},
        {"--wall -3x1", "not \"-3x1\""},
        {"--wall 3x1x1", "not \"3x1x1\""},
        {"--wall 3X1", "not \"3X1\""},
        {"--wall", "--wall needs a value"},
        {"--wall 3x1 --region 0,0,0.5,1",
         "--wall shows one scene over all its screens, and takes no --region"},
        {"--region 0.5,0,1,1 --wall 2x2",
         "--wall shows one scene over all its screens, and takes no --region"},
        {"--port 0", "--port takes a UDP port from 1 to 65535, not \"0\""},
        {"--port 65536", "not \"65536\""},
        {"--port -1", "not \"-1\""},
        {"--port 3333.5", "not \"3333.5\""},
        {"--port=", "not \"\""},
        {"--port tuio", "not \"tuio\""},
        {"--port", "--port needs a value"},
        {"--multicast 192.168.1.20",
         "--multicast takes an IPv4 multicast group, 224.0.0.0 to 239.255.255.255, not "
         "\"192.168.1.20\""},
        {"--multicast 240.0.0.1", "not \"240.0.0.1\""},
        {"--multicast 239.1.2", "not \"239.1.2\""},
        {"--multicast 239.1.2.300", "not \"239.1.2.300\""},
        {"--multicast ff02::1", "not \"ff02::1\""},
        {"--multicast screens", "not \"screens\""},
        {"--multicast", "--multicast needs a value"},
        {"--region 0.5,0,0.5,1", "--region needs X0 < X1 and Y0 < Y1, not \"0.5,0,0.5,1\""},
        {"--region 0,0.6,1,0.4", "--region needs X0 < X1 and Y0 < Y1, not \"0,0.6,1,0.4\""},
        {"--region 0,0,1.5,1",
         "--region takes four fractions X0,Y0,X1,Y1 from 0 to 1, not \"0,0,1.5,1\""},
        {"--region -0.5,0,1,1", "not \"-0.5,0,1,1\""},
        {"--region 0,0,1", "not \"0,0,1\""},
        {"--region 0,0,0.5,1,1", "not \"0,0,0.5,1,1\""},
        {"--region 0,0,,1", "not \"0,0,,1\""},
        {"--region left", "not \"left\""},
        {"--region nan,0,1,1", "not \"nan,0,1,1\""},
        {"--region '0, 0, 1, 1'", "not \"0, 0, 1, 1\""},
        {"--region", "--region needs a value"},
        {"--fps 0", "--fps takes a whole number of frames from 1 to 1000, not \"0\""},
        {"--fps 1001", "not \"1001\""},
        {"--fps 59.94", "not \"59.94\""},
        {"--fps -60", "not \"-60\""},
        {"--fps sixty", "not \"sixty\""},
        {"--fps=", "not \"\""},
        {"--fps", "--fps needs a value"},
        {"--trail-per-cursor=yes", "--trail-per-cursor=yes"},
        {"--no-status=1", "--no-status=1"},
        {"--port 3333 --port 4444", "--port is given more than once"},
        {"--fps=30 --window 640x480 --fps 60", "--fps is given more than once"},
        {"--no-status --no-status", "--no-status is given more than once"},
        {"--trail-per-cursor --max-trail 5 --trail-per-cursor",
         "--trail-per-cursor is given more than once"},
        {"--verbose", "unknown option --verbose"},
        {"-x", "unknown option -x"},
        {"picture.png", "unexpected argument \"picture.png\""},
    };
    // The checks are EXPECTs that name the arguments, so one failing row does not hide the rows
    // after it.
    for (const auto& bad : cases) {
        const shellrun::Result run = runWithoutDisplay(bad.arguments);
        // Status 2 means a refused command line. A line wrongly accepted would go on to the
        // missing display and end with status 1, as the tests below expect, so the two cannot be
        // confused.
        EXPECT_EQ(run.status, 2) << bad.arguments << ": " << run.err;
        EXPECT_EQ(run.out, "") << bad.arguments;
        // The reason comes first, on one line.
        const std::string first = run.err.substr(0, run.err.find('\n'));
        // If standard error holds no newline, find gives npos and the whole text counts as the
        // first line.
        EXPECT_EQ(first.rfind("embertrail: ", 0), 0u) << bad.arguments << ": " << run.err;
        const std::string reason = bad.reason;
        // An ends-with test. The sizes are compared first because the subtraction is unsigned: a
        // first line shorter than the reason would wrap to a huge position and make compare throw.
        // For "embertrail: unknown option -x", 29 characters, and a reason of 17, the comparison
        // starts at 12, just after the prefix.
        EXPECT_TRUE(first.size() >= reason.size() &&
                    first.compare(first.size() - reason.size(), reason.size(), reason) == 0)
            << bad.arguments << ": " << run.err;
        EXPECT_NE(run.err.find("Usage: embertrail [--max-trail N]\n"), std::string::npos)
            << bad.arguments;
    }
}

// Sizes at the bounds are taken: with no display, the program ends only when it opens the
// window, with the toolkit's reason and status 1.
TEST(CommandLine, EveryWindowSizeWithinTheBoundsGetsAsFarAsOpeningTheWindow) {
    // The outermost accepted values: sides of 1 and 16384, places of 0 and 32767, monitors 0 and
    // 255, rates of 1 and 1000. The table above refuses their neighbours, such as 16385, 32768,
    // 256 and 1001, so a bound moved by one fails in one test or the other. Both spellings, with a
    // space and with an equals sign, are covered.
    for (const char* arguments :
         {"--window 1x1", "--window 16384x16384", "--window=640x480",
          "--window 16384x1 --max-trail 5", "--window 1x1+0+0", "--window 640x480+32767+32767",
          "--monitor 0", "--monitor 255 --window 640x480+10+20", "--fps 1",
          "--fps=1000 --no-status --trail-per-cursor"}) {
        const shellrun::Result run = runWithoutDisplay(arguments);
        EXPECT_EQ(run.status, 1) << arguments << ": " << run.err;
        // A refused size would be reported with the option's name, so its absence shows that the
        // failure has another cause.
        EXPECT_EQ(run.err.find("--window"), std::string::npos) << arguments << ": " << run.err;
        EXPECT_NE(run.err.find("failed to open display"), std::string::npos)
            << arguments << ": " << run.err;
    }
}

// freeglut's own line, then what to do about it, for a newcomer over ssh or in a container.
TEST(CommandLine, WithoutADisplayItSaysWhatToDoAndShortHelpIsTheLongOne) {
    // Two ways to have no display: the variable missing, and the variable naming a display that is
    // expected to have no server. The command is built here because runWithoutDisplay covers only
    // the first.
    for (const char* display : {"env -u DISPLAY", "env DISPLAY=:1999"}) {
        const shellrun::Result run = shellrun::run(std::string(display) + " " + EMBERTRAIL_BINARY);
        EXPECT_EQ(run.status, 1) << display;
        EXPECT_EQ(run.out, "") << display;
        // The match stops at the opening quote, since the name after it depends on DISPLAY.
        EXPECT_EQ(run.err.rfind("freeglut (embertrail): failed to open display '", 0), 0u)
            << display << ": " << run.err;
        // The newline at the front makes the advice start on its own line, after the toolkit's.
        EXPECT_NE(run.err.find("\nembertrail: no X display to draw on: set DISPLAY to a running "
                               "one (DISPLAY=:0 embertrail), or run 'make run' in the source "
                               "tree, which shows the demo on a virtual display\n"),
                  std::string::npos)
            << display << ": " << run.err;
    }
    const shellrun::Result shortHelp = runWithoutDisplay("-h");
    EXPECT_EQ(shortHelp.status, 0);
    // Comparing the two outputs whole keeps the short option from drifting away from the long one,
    // whose contents the first test checks.
    EXPECT_EQ(shortHelp.out, runWithoutDisplay("--help").out);
    EXPECT_NE(shortHelp.out.find("-h, --help"), std::string::npos);
}

TEST(CommandLine, WithATrailBoundItRunsAsWithout) {
    // The program started with its options by a script of two lines.
    const std::string script =
        testing::TempDir() + "embertrail-bounded-" + std::to_string(getpid());
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before anything runs it. With exec the program replaces the shell, so the exit status waited
    // for below is its own.
    std::ofstream(script) << "#!/bin/sh\nexec " EMBERTRAIL_BINARY " --max-trail 1000\n";
    // The script needs its execute bit before ProgramRun can start it.
    chmod(script.c_str(), 0700);
    // Declared before the program, so destroyed after it: the display outlives its client on every
    // way out of the test.
    XvfbSession session;
    ProgramRun program(session, script);
    // An orange pixel in the middle shows that a frame has been drawn. The cursor is sent only
    // then, because a UDP datagram sent before the receiver is listening would be lost.
    EXPECT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    // The type tags sifffff match the seven arguments: the word set, the cursor's id 1, then five
    // floats, of which the first two are the position. The program echoes the id and position as
    // "1 0.5 0.5".
    EXPECT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 1 0.5 0.5 0 0 0"), 0);
    EXPECT_TRUE(program.waitForOutput("1 0.5 0.5\n", 20)) << program.standardOutput();
    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    const auto status = program.waitForExit(20);
    // Removed before the assertion on the status, which would leave the test at once and the
    // script behind.
    std::remove(script.c_str());
    // The status is empty if the program did not end in time, so this must hold before it is read.
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program.standardError();
}

}  // namespace

namespace {

TEST(CommandLine, OnAnotherPortItTakesAnUnchangedTrackerStreamThere) {
    XvfbSession session;
    ProgramRun program(session, std::vector<std::string>{EMBERTRAIL_BINARY, "--port", "3333"});
    ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    // A tracker left at its default port, and a message of oscsend's.
    ASSERT_EQ(session.shell(EMBERTRAIL_REMOTE " --port 3333 cursor 0.5 0.25 --id 5 >/dev/null"), 0);
    // A second id and position, so that the echo tells this message from the tracker's.
    ASSERT_EQ(session.shell("oscsend 127.0.0.1 3333 /tuio/2Dcur sifffff set 6 0.25 0.5 0 0 0"), 0);
    // The two lines are expected next to each other and in the order sent, with nothing echoed
    // between them.
    EXPECT_TRUE(program.waitForOutput("5 0.5 0.25\n6 0.25 0.5\n", 20)) << program.standardOutput();
    EXPECT_EQ(program.standardOutput().rfind("listening for osc messages on port 3333\n", 0), 0u)
        << program.standardOutput();
    // Nothing of it listens on the port it used to.
    EXPECT_EQ(shellrun::run("ss -H -u -l -n 'sport = :12345'").out, "");
    // The same query must find the new port, which shows that the empty answer for the old one is
    // not just a filter that matches nothing. With -H there is no header line, so no socket means
    // no output at all.
    EXPECT_NE(shellrun::run("ss -H -u -l -n 'sport = :3333'").out, "");
    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    const auto status = program.waitForExit(20);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program.standardError();
}

}  // namespace

namespace {

// A single screen's program needs no MPI: it says where the wall is, before anything opens.
TEST(CommandLine, AWallIsEmbertrailWallsAndEmbertrailSaysSo) {
    // The grid 3x1 is well formed, so the refusal is about the program and not the value;
    // malformed grids are in the table above.
    const shellrun::Result run = runWithoutDisplay("--wall 3x1");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    // The whole of standard error is compared, so no usage may follow, unlike after a bad value.
    // The suggested command repeats the grid that was given.
    EXPECT_EQ(run.err,
              "embertrail: --wall runs in embertrail-wall, this program built with Open MPI, "
              "under mpirun: mpirun --host a,b,c embertrail-wall --wall 3x1\n");
    // grep -c prints 0 when no line matches but then exits with a failure status, so the output is
    // compared and not the status.
    EXPECT_EQ(shellrun::run("ldd " EMBERTRAIL_BINARY " | grep -c libmpi").out, "0\n");
}

// Xvfb has no refresh to wait for and offers no swap control: swaps left unpaced by
// --no-vsync run the program as the default does there.
TEST(CommandLine, WithNoVsyncItRunsAsWithout) {
    // The spaces on both sides ask for the option's own entry in the list, not a mention of it
    // within a sentence.
    EXPECT_NE(runWithoutDisplay("--help").out.find("  --no-vsync  "), std::string::npos);
    XvfbSession session;
    ProgramRun program(session, std::vector<std::string>{EMBERTRAIL_BINARY, "--no-vsync"});
    ASSERT_TRUE(session.waitForPixel(512, 384, orange, 20)) << program.standardError();
    // No --port is given, so the message goes to the default port.
    ASSERT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 7 0.5 0.5 0 0 0"), 0);
    EXPECT_TRUE(program.waitForOutput("7 0.5 0.5\n", 20)) << program.standardOutput();
    ASSERT_EQ(session.shell("xdotool key Escape"), 0);
    const auto status = program.waitForExit(20);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program.standardError();
    // Read after the exit, so that it covers the whole run: a complaint about the absent swap
    // control would show here even with status 0.
    EXPECT_EQ(program.standardError(), "");
}

}  // namespace
