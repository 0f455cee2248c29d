// A wall of screens that shows one scene: the real embertrail-wall under mpirun, one rank a
// screen, each in a network namespace of its own on an Xvfb of its own, the namespaces joined
// by one bridge, mpirun reaching each through `ip netns exec`; and three ranks on one X server
// with three monitors. A recording replayed on the wall, its pictures put together from the
// tiles, is the same recording replayed in one window of the wall's size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "network_namespaces.h"
#include "ofRecording.h"
#include "png_picture.h"
#include "shell_run.h"
#include "xsession.h"

using xsession::discRed;
using xsession::orange;
using xsession::ProgramRun;
using xsession::Screenshot;
using xsession::XvfbSession;

namespace {

using Clock = std::chrono::steady_clock;

// Three screens of 320 × 240 side by side: a wall of 960 × 240.
const int tileWidth = 320;
const int tileHeight = 240;
const int screens = 3;
const std::string subnet = "10.200.0.0/24";
const std::string startLine = "listening for osc messages on port 12345\n";

std::string temporaryPath(const std::string& what) {
    return testing::TempDir() + "embertrail-wall-" + std::to_string(getpid()) + "-" + what;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// mpirun's options for ranks on hosts it reaches through agent, over the network given; as
// root, which mpirun refuses unless told.
std::vector<std::string> mpirunCommand(const std::string& agent, const std::string& network,
                                       const std::string& hosts) {
    // A path: programs are started without a search.
    std::string mpirun = shellrun::run("command -v mpirun").out;
    while (!mpirun.empty() && mpirun.back() == '\n') mpirun.pop_back();
    std::vector<std::string> command{mpirun};
    if (geteuid() == 0) command.push_back("--allow-run-as-root");
    for (const std::string& setting :
         {"plm_rsh_agent " + agent, std::string("btl tcp,self"), "btl_tcp_if_include " + network,
          "oob_tcp_if_include " + network,
          // Several daemons on one machine can crash in hwloc's shared topology.
          std::string("rtc ^hwloc")}) {
        const std::size_t space = setting.find(' ');
        if (setting.compare(0, space, "plm_rsh_agent") == 0 && agent.empty()) continue;
        command.insert(command.end(),
                       {"--mca", setting.substr(0, space), setting.substr(space + 1)});
    }
    command.insert(command.end(), {"--host", hosts});
    return command;
}

// Three hosts on one bridge, each with its own Xvfb, and the script through which mpirun
// starts its daemon on each: `ip netns exec HOST`, with DISPLAY set to that host's server.
class WallHosts {
public:
    WallHosts() : network(screens) {
        // The servers first: a script still open for writing in a child they were forked
        // into could not be run.
        for (int i = 0; i < screens; ++i) {
            sessions.push_back(std::make_unique<XvfbSession>(network.member(i).exec({})));
        }
        std::ofstream script(agent);
        script << "#!/bin/sh\n"
                  "# Called as an rsh: its options, the host, then the command.\n"
                  "while [ $# -gt 0 ]; do case \"$1\" in -*) shift ;; *) break ;; esac; done\n"
                  "host=$1\nshift\ncase \"$host\" in\n";
        for (int i = 0; i < screens; ++i) {
            script << "  " << network.member(i).name()
                   << ") display=" << sessions[std::size_t(i)]->display() << " ;;\n";
        }
        // Every host here shares the machine's /tmp and host name, and so the path of Open MPI's
        // session folders: daemons starting at once on two of them race to make the same one
        // ("File exists"). Each host gets a folder of its own, as separate machines would.
        script << "esac\ntmp=" << sessionRoot
               << "/$host\nmkdir -p \"$tmp\"\n"
                  "exec ip netns exec \"$host\" env DISPLAY=$display "
                  "OMPI_MCA_orte_tmpdir_base=\"$tmp\" sh -c \"$*\"\n";
        script.close();
        chmod(agent.c_str(), 0700);
    }
    ~WallHosts() {
        std::remove(agent.c_str());
        shellrun::run("rm -rf " + sessionRoot);
    }

    //! mpirun, in the hub's namespace, starting the wall's three ranks, one a host, with these
    //! options.
    std::vector<std::string> wall(const std::vector<std::string>& options) const {
        std::string hosts;
        for (int i = 0; i < screens; ++i) hosts += (i ? "," : "") + network.member(i).name();
        std::vector<std::string> command = mpirunCommand(agent, subnet, hosts);
        command.insert(command.end(), {"-np", std::to_string(screens), EMBERTRAIL_WALL});
        command.insert(command.end(), options.begin(), options.end());
        return network.hub().exec(command);
    }

    //! The embertrail-wall processes still running on host i.
    std::string wallProcesses(int i) const {
        return shellrun::run("for pid in $(ip netns pids " + network.member(i).name() +
                             "); do cat /proc/$pid/comm 2>/dev/null; done | grep embertrail")
            .out;
    }

    netns::Bridge network;
    std::vector<std::unique_ptr<XvfbSession>> sessions;
    const std::string agent = temporaryPath("agent");
    const std::string sessionRoot = temporaryPath("sessions");
};

using pngpicture::Picture;

ofxOscMessage message(const char* address, std::vector<float> floats, const char* first = "",
                      int id = -1) {
    ofxOscMessage made;
    made.setAddress(address);
    if (*first != '\0') made.addStringArg(first);
    if (id >= 0) made.addIntArg(id);
    for (float value : floats) made.addFloatArg(value);
    return made;
}

// A performance in a window of the wall's size that crosses both borders: a press and a drag
// from the left screen to the right one, TUIO cursors on each border's either side, a tilt that
// gives the trail circles a radius and drifts everything, then frames without input.
const int recordedFrames = 90;

void writeRecording(const std::string& path) {
    std::unique_ptr<ofRecordingWriter> writer = ofRecordingWriter::open(path);
    ASSERT_TRUE(writer);
    writer->begin(20261225, tileWidth * screens, tileHeight);
    for (std::int32_t frame = 1; frame <= 60; ++frame) {
        ofFrameInput input;
        input.frame = frame;
        if (frame == 1) input.pointer.push_back({ofPointerAction::press, 40, 120, 0});
        if (frame <= 45) {
            // 20 pixels a frame, through x = 320 and 640, up and down over the height.
            input.pointer.push_back(
                {ofPointerAction::drag, 40 + 20 * frame, 120 + ((frame * 37) % 100) - 50, 0});
        }
        if (frame == 5) {
            input.messages.push_back(message("/msaremote/accelerometer", {2.5f, -0.75f, 0.125f}));
        }
        if (frame % 10 == 0) {
            const float x = frame % 20 == 0 ? 319.5f / 960 : 640.5f / 960;
            input.messages.push_back(
                message("/tuio/2Dcur", {x, 0.25f + frame / 200.0f, 0, 0, 0}, "set", frame));
        }
        if (frame == 46) input.pointer.push_back({ofPointerAction::release, 940, 100, 0});
        writer->put(input);
    }
    writer->end(recordedFrames);
}

class Wall : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = netns::whyUnavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        if (shellrun::run("command -v mpirun").status != 0) {
            GTEST_SKIP() << "mpirun (openmpi-bin) is not installed";
        }
    }

    static std::vector<std::string> tiles(std::vector<std::string> options) {
        options.insert(options.begin(),
                       {"--wall", "3x1", "--window",
                        std::to_string(tileWidth) + "x" + std::to_string(tileHeight)});
        return options;
    }
};

TEST_F(Wall, ARecordingReplayedOnTheWallIsTheSameRecordingReplayedInOneWindowOfItsSize) {
    const std::string recording = temporaryPath("recording");
    writeRecording(recording);
    const std::string oneWindow = temporaryPath("one-window");
    const std::string onTheWall = temporaryPath("on-the-wall");
    for (const std::string& folder : {oneWindow, onTheWall}) mkdir(folder.c_str(), 0700);

    {
        XvfbSession session;
        ProgramRun program(session, std::vector<std::string>{EMBERTRAIL_BINARY, "--replay",
                                                             recording, "--frames-to", oneWindow});
        const auto status = program.waitForExit(60);
        ASSERT_TRUE(status) << "the replay did not end";
        ASSERT_EQ(*status, 0) << program.standardError();
    }
    {
        WallHosts hosts;
        ProgramRun wall(*hosts.sessions[0], hosts.wall({"--wall", "3x1", "--replay", recording,
                                                        "--frames-to", onTheWall}));
        const auto status = wall.waitForExit(60);
        ASSERT_TRUE(status) << "the wall's replay did not end";
        ASSERT_EQ(*status, 0) << wall.standardError();
        // The lines are screen 0's alone: the start-up line once.
        EXPECT_EQ(countOf(wall.standardOutput(), startLine), 1u) << wall.standardOutput();
    }

    int differing = 0;
    int redPixels = 0;
    int crossing = 0;
    for (int frame = 1; frame <= recordedFrames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Picture one = pngpicture::read(pngpicture::nameOf(oneWindow, frame));
        const Picture stitched = pngpicture::read(pngpicture::nameOf(onTheWall, frame));
        ASSERT_EQ(one.width, tileWidth * screens);
        ASSERT_EQ(one.height, tileHeight);
        ASSERT_EQ(stitched.width, one.width);
        ASSERT_EQ(stitched.height, one.height);
        for (std::size_t i = 0; i < one.rgb.size(); i += 3) {
            if (one.rgb[i] != stitched.rgb[i] || one.rgb[i + 1] != stitched.rgb[i + 1] ||
                one.rgb[i + 2] != stitched.rgb[i + 2]) {
                ++differing;
            }
            if (one.rgb[i] == 255 && one.rgb[i + 1] == 0 && one.rgb[i + 2] == 0) {
                ++redPixels;
                const int x = int(i / 3) % one.width;
                if (x == 319 || x == 320 || x == 639 || x == 640) ++crossing;
            }
        }
    }
    // Every pixel of every frame, the borders' too, but for the rounding of the viewport's
    // translation (above): none differed in this recording.
    EXPECT_LE(differing, recordedFrames);
    std::cout << differing << " pixels of " << recordedFrames << " frames differed\n";
    // The scene was there to compare, and it crossed the borders.
    EXPECT_GT(redPixels, 10000);
    EXPECT_GT(crossing, 50);
    EXPECT_FALSE(std::ifstream(pngpicture::nameOf(onTheWall, recordedFrames + 1)));
    shellrun::run("rm -rf " + oneWindow + " " + onTheWall + " " + recording);
}

// How many pixels of the pictures in both folders differ, frame for frame, over the frames
// both hold; *compared says how many frames that was, *where the first few. A tile draws the
// wall's vertices through the wall's viewport moved by whole pixels, and the rasteriser adds
// that move to each vertex's window position in single precision: a position that lies within
// that rounding of a sub-pixel step lands on the step's other side, so that now and then an
// anti-aliased line's pixel is one level of colour apart, or a disc's edge pixel goes the other
// way. A screen seeded apart, a frame applied a frame late or a drag applied twice moves
// thousands.
int differingPixels(const std::string& one, const std::string& other, int upTo, int* compared,
                    std::string* where) {
    int differing = 0;
    *compared = 0;
    for (int frame = 1; frame <= upTo; ++frame) {
        const Picture first = pngpicture::read(pngpicture::nameOf(one, frame));
        const Picture second = pngpicture::read(pngpicture::nameOf(other, frame));
        if (first.rgb.empty() || second.rgb.empty()) continue;
        ++*compared;
        if (first.width != second.width || first.height != second.height) {
            differing += first.width * first.height;
            continue;
        }
        for (std::size_t i = 0; i < first.rgb.size(); i += 3) {
            if (first.rgb[i] != second.rgb[i] || first.rgb[i + 1] != second.rgb[i + 1] ||
                first.rgb[i + 2] != second.rgb[i + 2]) {
                if (++differing <= 10) {
                    const int x = int(i / 3) % first.width;
                    const int y = int(i / 3) / first.width;
                    std::ostringstream said;
                    said << "frame " << frame << " at " << x << "," << y << ": "
                         << xsession::Rgb{first.rgb[i], first.rgb[i + 1], first.rgb[i + 2]}
                         << " against "
                         << xsession::Rgb{second.rgb[i], second.rgb[i + 1], second.rgb[i + 2]}
                         << "; ";
                    *where += said.str();
                }
            }
        }
    }
    return differing;
}

// Live, every screen applies screen 0's input in the same frame with screen 0's seed: the
// wall's pictures, saved by screen 0 from the tiles, are those its recording gives when
// replayed in one window; a drag on the last screen is recorded in the wall's coordinates.
TEST_F(Wall, ALiveWallShowsWhatItsRecordingReplaysInOneWindow) {
    const std::string recording = temporaryPath("live-recording");
    const std::string live = temporaryPath("live");
    const std::string replayed = temporaryPath("replayed");
    for (const std::string& folder : {live, replayed}) mkdir(folder.c_str(), 0700);
    int framesDrawn = 0;
    {
        WallHosts hosts;
        ProgramRun wall(*hosts.sessions[0],
                        hosts.wall(tiles({"--record", recording, "--frames-to", live})));
        for (const auto& session : hosts.sessions) {
            ASSERT_TRUE(session->waitForPixel(tileWidth / 2, tileHeight / 2, orange, 30))
                << wall.standardError();
        }
        ASSERT_EQ(hosts.sessions[2]->shell("xdotool mousemove 100 120 mousedown 1 mousemove 150 "
                                           "125 mousemove 200 130 mousemove 260 140 mouseup 1"),
                  0);
        // A tilt too slight to drift the drag's discs off the screen before they are seen.
        for (const char* sent : {"/msaremote/accelerometer fff 0.002 0.001 0.25",
                                 "/tuio/2Dcur sifffff set 6 0.5 0.5 0 0 0"}) {
            ASSERT_EQ(shellrun::run(hosts.network.hub().shell(
                                        std::string("oscsend 10.200.0.10 12345 ") + sent))
                          .status,
                      0);
        }
        ASSERT_TRUE(wall.waitForOutput("6 0.5 0.5\n", 20)) << wall.standardOutput();
        // The drag's discs on the last screen.
        const Screenshot last = hosts.sessions[2]->captureUntil(
            [](const Screenshot& shot) {
                return shot.count(discRed, 0, 0, tileWidth, tileHeight) > 100;
            },
            20);
        EXPECT_GT(last.count(discRed, 0, 0, tileWidth, tileHeight), 100);
        ASSERT_EQ(hosts.sessions[1]->shell("xdotool mousemove 10 10 key Escape"), 0);
        const auto status = wall.waitForExit(30);
        ASSERT_TRUE(status) << "the wall did not end";
        ASSERT_EQ(*status, 0) << wall.standardError();
    }

    ofRecordingStream stream(std::make_unique<std::ifstream>(recording, std::ios::binary));
    const auto header = stream.readHeader();
    ASSERT_TRUE(header) << stream.error().reason;
    EXPECT_EQ(header->width, tileWidth * screens);
    EXPECT_EQ(header->height, tileHeight);
    std::vector<ofPointerEvent> drags;
    for (ofFrameInput input;;) {
        const ofRecordingStream::Next next = stream.readNext(&input);
        ASSERT_NE(next, ofRecordingStream::Next::error) << stream.error().reason;
        if (next == ofRecordingStream::Next::end) break;
        for (const ofPointerEvent& event : input.pointer) {
            if (event.action == ofPointerAction::drag) drags.push_back(event);
        }
    }
    framesDrawn = stream.framesDrawn();
    ASSERT_FALSE(drags.empty());
    // 100 to 260 across the last screen is 740 to 900 across the wall.
    EXPECT_EQ(drags.front().x, 2 * tileWidth + 150);
    EXPECT_EQ(drags.front().y, 125);
    EXPECT_EQ(drags.back().x, 2 * tileWidth + 260);

    {
        XvfbSession session;
        ProgramRun program(session, std::vector<std::string>{EMBERTRAIL_BINARY, "--replay",
                                                             recording, "--frames-to", replayed});
        const auto status = program.waitForExit(120);
        ASSERT_TRUE(status) << "the replay did not end";
        ASSERT_EQ(*status, 0) << program.standardError();
    }
    int compared = 0;
    std::string where;
    const int differing = differingPixels(live, replayed, framesDrawn, &compared, &where);
    EXPECT_LE(differing, compared) << where;
    std::cout << differing << " pixels of " << compared << " frames differed: " << where << "\n";
    EXPECT_GT(compared, 10) << "of " << framesDrawn << " frames";
    shellrun::run("rm -rf " + live + " " + replayed + " " + recording);
}

TEST_F(Wall, LiveInputThroughScreenZeroLandsOnTheScreenThatHoldsItAndEscapeOnTheLastEndsAll) {
    WallHosts hosts;
    ProgramRun wall(*hosts.sessions[0], hosts.wall(tiles({})));
    for (const auto& session : hosts.sessions) {
        ASSERT_TRUE(session->waitForPixel(tileWidth / 2, tileHeight / 2, orange, 30))
            << wall.standardError();
    }
    // From the hub, to screen 0's address: a cursor at five sixths of the wall is on the last
    // screen, half across it.
    ASSERT_EQ(shellrun::run(hosts.network.hub().shell(
                                "oscsend 10.200.0.10 12345 /tuio/2Dcur sifffff set 3 0.8333 0.5 "
                                "0 0 0"))
                  .status,
              0);
    ASSERT_TRUE(wall.waitForOutput("3 0.8333 0.5\n", 20)) << wall.standardOutput();
    const auto discsOn = [&](int screen) {
        const Screenshot shot = hosts.sessions[std::size_t(screen)]->captureUntil(
            [&](const Screenshot& shot) {
                return screen != 2 || shot.count(discRed, 0, 0, tileWidth, tileHeight) > 100;
            },
            screen == 2 ? 20 : 1);
        return shot.count(discRed, 0, 0, tileWidth, tileHeight);
    };
    EXPECT_GT(discsOn(2), 100);
    EXPECT_EQ(discsOn(0), 0);
    EXPECT_EQ(discsOn(1), 0);
    // The status line is the wall's, at its top-left: on screen 0 alone.
    const Screenshot first = hosts.sessions[0]->capture();
    EXPECT_GT(first.count(xsession::lineRed, 10, 9, tileWidth, 23), 300);
    EXPECT_EQ(hosts.sessions[2]->capture().count(xsession::lineRed, 0, 0, tileWidth, 30), 0);

    ASSERT_EQ(hosts.sessions[2]->shell("xdotool mousemove 10 10 key Escape"), 0);
    const auto status = wall.waitForExit(20);
    ASSERT_TRUE(status) << "the wall did not end";
    EXPECT_EQ(*status, 0) << wall.standardError();
    const std::string output = wall.standardOutput();
    EXPECT_EQ(countOf(output, startLine), 1u) << output;
    EXPECT_EQ(countOf(output, "3 0.8333 0.5\n"), 1u) << output;
    for (int i = 0; i < screens; ++i) EXPECT_EQ(hosts.wallProcesses(i), "") << "host " << i;
}

// A screen's process killed, or its X server gone, ends every screen within five seconds.
TEST_F(Wall, AScreenThatGoesEndsTheWholeWallPromptly) {
    const struct {
        const char* what;
        const char* process;
        // What the wall says of it, beside mpirun's own lines.
        const char* said;
    } goings[] = {{"the program killed", "embertrail-wall", "process rank 1"},
                  {"the X server killed", "Xvfb", "screen 1 of the wall ended alone"}};
    for (const auto& going : goings) {
        SCOPED_TRACE(going.what);
        WallHosts hosts;
        ProgramRun wall(*hosts.sessions[0], hosts.wall(tiles({})));
        for (const auto& session : hosts.sessions) {
            ASSERT_TRUE(session->waitForPixel(tileWidth / 2, tileHeight / 2, orange, 30))
                << wall.standardError();
        }
        ASSERT_EQ(shellrun::run("kill -KILL $(ip netns pids " + hosts.network.member(1).name() +
                                " | while read pid; do grep -qx " + going.process +
                                " /proc/$pid/comm 2>/dev/null && echo $pid; done)")
                      .status,
                  0);
        const auto gone = Clock::now();
        const auto status = wall.waitForExit(20);
        ASSERT_TRUE(status) << "the wall went on without a screen";
        EXPECT_LT(Clock::now() - gone, std::chrono::seconds(5));
        EXPECT_NE(*status, 0);
        EXPECT_NE(wall.standardError().find(going.said), std::string::npos) << wall.standardError();
        for (int i = 0; i < screens; ++i) EXPECT_EQ(hosts.wallProcesses(i), "") << "host " << i;
        std::cout << going.what << ": the wall ended after "
                  << std::chrono::duration<double>(Clock::now() - gone).count() << " s\n";
    }
}

TEST_F(Wall, AWallThatCannotBeIsSaidOnEveryScreenWithStatusTwo) {
    WallHosts hosts;
    const struct {
        std::vector<std::string> options;
        const char* reason;
    } cases[] = {
        {{"--wall", "2x1", "--window", "320x240"},
         "embertrail: --wall 2x1 needs 2 screens, one a process, and mpirun started 3\n"},
        {{"--wall", "3x1", "--region", "0,0,0.5,1"},
         "embertrail: --wall shows one scene over all its screens, and takes no --region\n"},
        {{"--wall", "3x1", "--window", "10000x240"},
         "embertrail: a wall of 30000x240 is larger than the 16384 pixels a side that it can "
         "be drawn in\n"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.reason);
        ProgramRun wall(*hosts.sessions[0], hosts.wall(bad.options));
        const auto status = wall.waitForExit(30);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 2) << wall.standardError();
        EXPECT_EQ(countOf(wall.standardError(), bad.reason), std::size_t(screens))
            << wall.standardError();
        for (int i = 0; i < screens; ++i) EXPECT_EQ(hosts.wallProcesses(i), "") << "host " << i;
    }
}

// Three ranks on one machine, each in full screen on a monitor of its own: one mpirun app
// context a monitor.
TEST_F(Wall, ThreeRanksOnOneXServerEachCoverAMonitorOfTheirOwn) {
    XvfbSession session({}, "3072x768");
    for (const char* monitor : {"left 1024/270x768/203+0+0", "middle 1024/270x768/203+1024+0",
                                "right 1024/270x768/203+2048+0"}) {
        ASSERT_EQ(session.shell(std::string("xrandr --setmonitor ") + monitor + " none"), 0);
    }
    std::vector<std::string> command = mpirunCommand("", "lo", "localhost:3");
    for (int monitor = 0; monitor < screens; ++monitor) {
        if (monitor > 0) command.push_back(":");
        command.insert(command.end(), {"-np", "1", EMBERTRAIL_WALL, "--wall", "3x1", "--monitor",
                                       std::to_string(monitor)});
    }
    ProgramRun wall(session, command);
    // A cursor at a sixth of the wall's width lands in the middle of the first monitor, at
    // five sixths in that of the last.
    ASSERT_TRUE(session.waitForPixel(1536, 384, orange, 30)) << wall.standardError();
    ASSERT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 4 0.1667 0.5 0 0 0"),
              0);
    ASSERT_EQ(session.shell("oscsend 127.0.0.1 12345 /tuio/2Dcur sifffff set 5 0.8333 0.5 0 0 0"),
              0);
    ASSERT_TRUE(wall.waitForOutput("5 0.8333 0.5\n", 20)) << wall.standardOutput();
    const auto near = [](const Screenshot& shot, int x) {
        return shot.count(discRed, x - 80, 384 - 80, x + 80, 384 + 80);
    };
    const Screenshot shot = session.captureUntil(
        [&](const Screenshot& shot) { return near(shot, 512) > 100 && near(shot, 2560) > 100; },
        20);
    EXPECT_GT(near(shot, 512), 100);
    EXPECT_GT(near(shot, 2560), 100);
    EXPECT_EQ(shot.count(discRed, 1024, 0, 2048, 768), 0) << "the middle monitor has no cursor";
    // Each monitor is covered whole.
    EXPECT_EQ(shot.count(orange, 0, 100, 3072, 768) + shot.count(discRed, 0, 100, 3072, 768) +
                  shot.count(xsession::lineRed, 0, 100, 3072, 768),
              3072 * 668);
    ASSERT_EQ(session.shell("xdotool mousemove 1536 384 key Escape"), 0);
    const auto status = wall.waitForExit(20);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << wall.standardError();
}

}  // namespace
