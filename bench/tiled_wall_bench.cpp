// A wall of three screens under mpirun, each rank in a network namespace of its own on an Xvfb
// of its own, against one screen of the tile's size: the same performance replayed, in frames a
// second (goal: the wall at 0.9 of the one screen or more); and what MPI's collectives cost a
// frame between the namespaces, over TCP (reported).
//
// Each run's start-up (mpirun's daemons, the windows) is left out by replaying the performance
// at two lengths and taking the frames between them over the time between them. A process
// settles in one of two speeds for its whole run, the wall's screens as the one screen: each
// round measures the two one right after the other, and the median of the rounds' own ratios
// moves only when the code does.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network_namespaces.h"
#include "ofRecording.h"
#include "shell_run.h"
#include "statistics.h"
#include "summary.h"
#include "xsession.h"

namespace {

using Clock = std::chrono::steady_clock;

const int tileWidth = 640;
const int tileHeight = 480;
const int screens = 3;
const int shortRun = 200;
const int longRun = 1000;
const int rounds = 5;
// The trail bounded, so that every frame of the runs costs about the same.
const char* const trailLimit = "500";
const std::string subnet = "10.200.0.0/24";

std::string temporaryPath(const std::string& what) {
    return "/tmp/embertrail-tiled-wall-bench-" + std::to_string(getpid()) + "-" + what;
}

// A drag in every frame that sweeps the whole surface, and a cursor, at any size: the same
// scene at the tile's size and at the wall's.
void writePerformance(const std::string& path, int width, int height, int frames) {
    std::unique_ptr<ofRecordingWriter> writer = ofRecordingWriter::open(path);
    writer->begin(7, width, height);
    for (std::int32_t frame = 1; frame < frames; ++frame) {
        ofFrameInput input;
        input.frame = frame;
        const float across = float(frame % 200) / 200;
        input.pointer.push_back({frame == 1 ? ofPointerAction::press : ofPointerAction::drag,
                                 std::int32_t(across * width), height / 2 + frame % 50, 0});
        ofxOscMessage cursor;
        cursor.setAddress("/tuio/2Dcur");
        cursor.addStringArg("set");
        cursor.addIntArg(1);
        for (float value : {1 - across, 0.25f, 0.0f, 0.0f, 0.0f}) cursor.addFloatArg(value);
        input.messages.push_back(cursor);
        writer->put(input);
    }
    writer->end(frames);
}

std::string mpirunPath() {
    std::string path = shellrun::run("command -v mpirun").out;
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// The three hosts and mpirun's way onto them, as the wall's tests make them.
struct Hosts {
    Hosts() : network(screens) {
        for (int i = 0; i < screens; ++i) {
            sessions.push_back(std::make_unique<xsession::XvfbSession>(network.member(i).exec({})));
        }
        std::ofstream script(agent);
        script << "#!/bin/sh\nwhile [ $# -gt 0 ]; do case \"$1\" in -*) shift ;; *) break ;; "
                  "esac; done\nhost=$1\nshift\ncase \"$host\" in\n";
        for (int i = 0; i < screens; ++i) {
            script << "  " << network.member(i).name()
                   << ") display=" << sessions[std::size_t(i)]->display() << " ;;\n";
        }
        script << "esac\nexec ip netns exec \"$host\" env DISPLAY=$display "
                  "EMBERTRAIL_BENCH_SUMMARY=\"$EMBERTRAIL_BENCH_SUMMARY\" sh -c \"$*\"\n";
        script.close();
        chmod(agent.c_str(), 0700);
    }
    ~Hosts() { std::remove(agent.c_str()); }

    std::vector<std::string> mpirun(const std::vector<std::string>& program) const {
        std::string hosts;
        for (int i = 0; i < screens; ++i) hosts += (i ? "," : "") + network.member(i).name();
        std::vector<std::string> command{mpirunPath(),
                                         "--allow-run-as-root",
                                         "--mca",
                                         "plm_rsh_agent",
                                         agent,
                                         "--mca",
                                         "btl",
                                         "tcp,self",
                                         "--mca",
                                         "btl_tcp_if_include",
                                         subnet,
                                         "--mca",
                                         "oob_tcp_if_include",
                                         subnet,
                                         "--mca",
                                         "rtc",
                                         "^hwloc",
                                         "--host",
                                         hosts,
                                         "-np",
                                         std::to_string(screens)};
        if (const char* summary = std::getenv("EMBERTRAIL_BENCH_SUMMARY")) {
            command.insert(command.end(), {"-x", "EMBERTRAIL_BENCH_SUMMARY"});
            (void)summary;
        }
        command.insert(command.end(), program.begin(), program.end());
        return network.hub().exec(command);
    }

    netns::Bridge network;
    std::vector<std::unique_ptr<xsession::XvfbSession>> sessions;
    const std::string agent = temporaryPath("agent");
};

// Seconds from start to exit of command, or a negative number if it failed.
double secondsOf(const xsession::XvfbSession& session, const std::vector<std::string>& command) {
    const auto start = Clock::now();
    xsession::ProgramRun run(session, command);
    const auto status = run.waitForExit(600);
    if (!status || *status != 0) {
        std::fprintf(stderr, "%s\n", run.standardError().c_str());
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Frames a second between the two lengths, or -1.
double framesPerSecond(const std::function<double(const std::string&)>& replay,
                       const std::string& shortPerformance, const std::string& longPerformance) {
    const double shortSeconds = replay(shortPerformance);
    const double longSeconds = replay(longPerformance);
    if (shortSeconds < 0 || longSeconds <= shortSeconds) return -1;
    return (longRun - shortRun) / (longSeconds - shortSeconds);
}

}  // namespace

int main() {
    const std::string why = netns::whyUnavailable();
    if (!why.empty() || mpirunPath().empty()) {
        const std::string reason = why.empty() ? "mpirun (openmpi-bin) is not installed" : why;
        std::printf("tiled_wall_bench: not measured: %s\n", reason.c_str());
        benchsummary::row("wall: 3 screens / 1 screen, frames a second", "not measured", "-", "-",
                          ">= 0.9x", "-");
        return 0;
    }
    const std::string oneShort = temporaryPath("one-short");
    const std::string oneLong = temporaryPath("one-long");
    const std::string wallShort = temporaryPath("wall-short");
    const std::string wallLong = temporaryPath("wall-long");
    writePerformance(oneShort, tileWidth, tileHeight, shortRun);
    writePerformance(oneLong, tileWidth, tileHeight, longRun);
    writePerformance(wallShort, tileWidth * screens, tileHeight, shortRun);
    writePerformance(wallLong, tileWidth * screens, tileHeight, longRun);

    xsession::XvfbSession local;
    Hosts hosts;
    const auto replayOne = [&](const std::string& performance) {
        return secondsOf(local,
                         {EMBERTRAIL_BINARY, "--max-trail", trailLimit, "--replay", performance});
    };
    const auto replayWall = [&](const std::string& performance) {
        return secondsOf(*hosts.sessions[0],
                         hosts.mpirun({EMBERTRAIL_WALL, "--wall", "3x1", "--max-trail", trailLimit,
                                       "--replay", performance}));
    };
    // Which of the two goes first alternates, so that a drift in the load favours neither.
    std::vector<statistics::Pair> wallBesideOne;
    for (int round = 0; round < rounds; ++round) {
        statistics::Pair pair;
        if (round % 2 == 1) pair.measured = framesPerSecond(replayWall, wallShort, wallLong);
        pair.reference = framesPerSecond(replayOne, oneShort, oneLong);
        if (round % 2 == 0) pair.measured = framesPerSecond(replayWall, wallShort, wallLong);
        std::printf("round %d: wall %.1f fps, one screen %.1f fps\n", round + 1, pair.measured,
                    pair.reference);
        std::fflush(stdout);
        if (pair.measured <= 0 || pair.reference <= 0) {
            wallBesideOne.clear();
            break;
        }
        wallBesideOne.push_back(pair);
    }
    if (!wallBesideOne.empty()) {
        const double ratio = statistics::pairedRatio(wallBesideOne);
        benchsummary::row(
            "wall: 3 screens / 1 screen, frames a second",
            benchsummary::figure(statistics::medianOf(wallBesideOne, &statistics::Pair::measured),
                                 "fps"),
            benchsummary::figure(statistics::medianOf(wallBesideOne, &statistics::Pair::reference),
                                 "fps"),
            benchsummary::times(ratio), ">= 0.9x", benchsummary::yesNo(ratio >= 0.9));
    } else {
        benchsummary::row("wall: 3 screens / 1 screen, frames a second", "failed", "-", "-",
                          ">= 0.9x", "no");
    }

    xsession::ProgramRun collectives(*hosts.sessions[0], hosts.mpirun({WALL_COLLECTIVES}));
    const auto status = collectives.waitForExit(300);
    std::fputs(collectives.standardOutput().c_str(), stdout);
    if (!status || *status != 0) std::fputs(collectives.standardError().c_str(), stderr);
    for (const std::string& path : {oneShort, oneLong, wallShort, wallLong}) {
        std::remove(path.c_str());
    }
    return 0;
}
