#include "ofWallFrameInput.h"

#include <utility>

#include "ofAppRunner.h"
#include "ofReporter.h"
#include "ofStandardOutput.h"

namespace {
// What screen 0 says a frame does, ahead of the frame's bytes.
constexpr char stepRun = 0;
constexpr char stepEnd = 1;
constexpr char stepFail = 2;

// A screen's words: whether Escape was pressed there, how many pointer events, then each as
// its action, x, y and button.
constexpr std::size_t wordsPerEvent = 4;
}  // namespace

ofWallFrameInput::ofWallFrameInput(ofScreenWall& wall, std::unique_ptr<ofFrameInputSource> input)
    : wall(wall), input(std::move(input)) {}

ofFrameInputSource::Step ofWallFrameInput::takeFrame(ofFrameInput* frame) {
    ofRunnerState& state = ofGetRunnerState();
    const ofWallTile& tile = wall.tile();
    const int left = tile.column * (state.width / tile.columns);
    const int top = tile.row * (state.height / tile.rows);
    mine.clear();
    mine.push_back(state.wallEndAsked ? 1 : 0);
    mine.push_back(std::int32_t(frame->pointer.size()));
    for (const ofPointerEvent& event : frame->pointer) {
        mine.insert(mine.end(),
                    {std::int32_t(event.action), event.x + left, event.y + top, event.button});
    }
    wall.gatherWords(mine, &gathered);

    bytes.clear();
    if (wall.isInput()) {
        bool endAsked = false;
        frame->pointer.clear();
        for (std::size_t at = 0; at + 2 <= gathered.size();) {
            endAsked = endAsked || gathered[at] != 0;
            const std::size_t events = std::size_t(gathered[at + 1]);
            at += 2;
            for (std::size_t i = 0; i < events && at + wordsPerEvent <= gathered.size(); ++i) {
                frame->pointer.push_back({ofPointerAction(gathered[at]), gathered[at + 1],
                                          gathered[at + 2], gathered[at + 3]});
                at += wordsPerEvent;
            }
        }
        // Screen 0's network or recording after every screen's pointer, as on one screen.
        Step step = input->takeFrame(frame);
        if (step == Step::run && endAsked) step = Step::end;
        bytes.push_back(step == Step::run ? stepRun : step == Step::end ? stepEnd : stepFail);
        if (step == Step::run) ofAppendFrameInputBytes(*frame, &bytes);
    }
    wall.shareBytes(&bytes);

    const char step = bytes.empty() ? stepFail : bytes[0];
    if (step != stepRun) {
        wall.endTogether();
        return step == stepEnd ? Step::end : Step::fail;
    }
    if (!wall.isInput()) {
        const std::int32_t number = frame->frame;
        const auto error = ofReadFrameInputBytes(bytes.data() + 1, bytes.size() - 1, frame);
        // Nothing another process of the same build sends fails here; were it to, the wall
        // ends whole.
        if (error || frame->frame != number) {
            ofWriteLine(
                ofStandardStream::error,
                ofGetProgramName() + ": screen 0 of the wall sent a frame this screen cannot read");
            return Step::fail;
        }
    }
    return Step::run;
}
