// The real program under Xvfb replaying one recorded performance of 1024 × 768, a TUIO tracker's
// bundle in every frame: the frame time with --record writing it again against the same replay
// without, and the frames a second of --frames-to saving every frame as a PNG.
//
// A replay takes nothing from the network and draws as fast as it can, every frame from the
// same input, so the runs differ only by what is measured. Start-up is the same in every run and
// small beside the frames.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ofRecording.h"
#include "statistics.h"
#include "summary.h"
#include "xsession.h"

namespace {

using Clock = std::chrono::steady_clock;

const int width = 1024;
const int height = 768;
const int frames = 600;
// A process settles in one of two speeds for its whole run, and a shared host moves a run by
// as much as --record is allowed to cost: a round runs the replay with and without it one right
// after the other, and the median of enough rounds' own ratios moves only when the code does.
const int rounds = 9;

ofxOscMessage cursor(std::int32_t id, float x, float y) {
    ofxOscMessage message;
    message.setAddress("/tuio/2Dcur");
    message.addStringArg("set");
    message.addIntArg(id);
    for (const float value : {x, y, 0.0f, 0.0f, 0.0f}) message.addFloatArg(value);
    return message;
}

// Two cursors circling, with TUIO's alive and fseq around them, in every frame; a clear every
// 200 frames, so that the trail stays as a performance keeps it.
void writePerformance(const std::string& path) {
    std::vector<char> bytes = ofRecordingHeaderBytes({1, width, height});
    for (int frame = 0; frame < frames; ++frame) {
        ofFrameInput input;
        input.frame = frame;
        ofxOscMessage alive;
        alive.setAddress("/tuio/2Dcur");
        alive.addStringArg("alive");
        alive.addIntArg(1);
        alive.addIntArg(2);
        input.messages.push_back(alive);
        const float turn = float(frame) / 120.0f;
        input.messages.push_back(cursor(1, 0.5f + 0.3f * std::cos(turn), 0.5f + 0.3f * std::sin(turn)));
        input.messages.push_back(cursor(2, 0.5f - 0.2f * std::cos(turn), 0.5f + 0.2f * std::sin(turn)));
        ofxOscMessage fseq;
        fseq.setAddress("/tuio/2Dcur");
        fseq.addStringArg("fseq");
        fseq.addIntArg(frame);
        input.messages.push_back(fseq);
        if (frame % 200 == 199) {
            ofxOscMessage clear;
            clear.setAddress("/embertrail/clear");
            input.messages.push_back(clear);
        }
        const std::size_t at = bytes.size();
        bytes.resize(at + 4);
        ofAppendFrameInputBytes(input, &bytes);
        const std::size_t size = bytes.size() - at - 4;
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(size >> (24 - 8 * i));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Seconds one replay with the extra arguments took, from start to exit; negative on failure.
double replaySeconds(const xsession::XvfbSession& session, const std::string& recording,
                     const std::vector<std::string>& extra) {
    std::vector<std::string> command = {EMBERTRAIL_BINARY, "--replay", recording};
    command.insert(command.end(), extra.begin(), extra.end());
    const auto start = Clock::now();
    xsession::ProgramRun program(session, command, "/dev/null");
    const auto status = program.waitForExit(600);
    if (status != 0) {
        std::fprintf(stderr, "replay_bench: %s exited with %d: %s\n", extra.empty() ? "replay" : extra[0].c_str(),
                     status.value_or(-1), program.standardError().c_str());
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    char pattern[] = "/tmp/embertrail-replay-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string recording = folder + "/performance.osc";
    const std::string again = folder + "/again.osc";
    const std::string pictures = folder + "/frames";
    mkdir(pictures.c_str(), 0755);
    writePerformance(recording);
    xsession::XvfbSession session;

    // Which of the two goes first alternates, so that a drift in the load favours neither.
    const std::vector<std::string> record{"--record", again};
    std::vector<statistics::Pair> recordedBesidePlain;
    std::vector<double> saved;
    for (int round = 0; round < rounds; ++round) {
        statistics::Pair pair;
        if (round % 2 == 1) pair.measured = replaySeconds(session, recording, record);
        pair.reference = replaySeconds(session, recording, {});
        if (round % 2 == 0) pair.measured = replaySeconds(session, recording, record);
        recordedBesidePlain.push_back(pair);
        saved.push_back(replaySeconds(session, recording, {"--frames-to", pictures}));
        std::printf("round %d: replay %.3f s, with --record %.3f s, with --frames-to %.3f s\n",
                    round + 1, pair.reference, pair.measured, saved.back());
    }
    std::system(("rm -rf " + folder).c_str());
    const bool anyFailed = *std::min_element(saved.begin(), saved.end()) < 0 ||
                           std::any_of(recordedBesidePlain.begin(), recordedBesidePlain.end(),
                                       [](const statistics::Pair& pair) {
                                           return pair.measured < 0 || pair.reference < 0;
                                       });
    if (anyFailed) {
        benchsummary::row("frame with --record, 1024x768 replay", "failed", "-", "-", "<= 1.05x", "no");
        return 1;
    }
    using statistics::median;
    const double plainSeconds =
        statistics::medianOf(recordedBesidePlain, &statistics::Pair::reference);
    const double plainFrame = plainSeconds / frames;
    const double recordedFrame =
        statistics::medianOf(recordedBesidePlain, &statistics::Pair::measured) / frames;
    const double ratio = statistics::pairedRatio(recordedBesidePlain);
    benchsummary::row("frame with --record, 1024x768 replay", benchsummary::duration(recordedFrame),
                      "without " + benchsummary::duration(plainFrame), benchsummary::times(ratio),
                      "<= 1.05x", benchsummary::yesNo(ratio <= 1.05));
    const double savedFps = frames / median(saved);
    benchsummary::row("--frames-to PNG on a 1024x768 replay",
                      benchsummary::figure(savedFps, "frames/s"),
                      "without " + benchsummary::figure(frames / plainSeconds, "frames/s"),
                      benchsummary::times(median(saved) / plainSeconds), "report", "-");
    return 0;
}
