// The real program's CPU at idle, with and without a frame cap: the share of one core its
// process (every thread of it) takes over a few seconds of an empty scene on a private Xvfb.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "osc_udp.h"
#include "summary.h"
#include "xsession.h"

namespace {

//! The process's user and system time so far, in seconds; none once it has gone.
std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t name = text.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    // Fields 14 and 15, utime and stime, counted from the state after the name.
    std::vector<std::string> fields;
    std::size_t at = name + 2;
    while (at < text.size() && fields.size() < 13) {
        const std::size_t end = text.find(' ', at);
        fields.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (fields.size() < 13) return std::nullopt;
    const double ticks = double(std::stoull(fields[11]) + std::stoull(fields[12]));
    return ticks / double(sysconf(_SC_CLK_TCK));
}

//! The share of a core the program takes over seconds of an idle scene, once it draws; none
//! when it never drew.
std::optional<double> idleShare(const xsession::XvfbSession& session,
                                std::vector<std::string> options, double seconds) {
    const std::vector<std::string> program = {EMBERTRAIL_BINARY, "--port",
                                              std::to_string(oscudp::freePort())};
    options.insert(options.begin(), program.begin(), program.end());
    xsession::ProgramRun run(session, options);
    if (!session.waitForPixel(512, 384, xsession::orange, 30)) return std::nullopt;
    // The start-up's own work is over once a frame or two are on the screen.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto startedAt = std::chrono::steady_clock::now();
    const std::optional<double> before = cpuSeconds(run.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::optional<double> after = cpuSeconds(run.pid());
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    if (!before || !after) return std::nullopt;
    return (*after - *before) / wall;
}

std::string percent(double share) { return benchsummary::figure(100 * share, "%"); }

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
    }
    xsession::XvfbSession session;
    const std::optional<double> free = idleShare(session, {}, seconds);
    const std::optional<double> capped = idleShare(session, {"--fps", "60"}, seconds);
    if (!free || !capped) {
        benchsummary::row("idle CPU, --fps 60", "no frame", "-", "-", "<= 1/4 unthrottled", "no");
        return 1;
    }
    benchsummary::row("idle CPU, unthrottled", percent(*free), "100 % = one core", "-", "report",
                      "-");
    // The cap is for machines that would otherwise draw far more than 60 frames of an idle
    // scene; a quarter leaves room for the frames themselves under software rendering.
    benchsummary::row("idle CPU, --fps 60", percent(*capped), "unthrottled " + percent(*free),
                      benchsummary::times(*free / *capped), "<= 1/4 unthrottled",
                      benchsummary::yesNo(*capped * 4 <= *free));
    return 0;
}
