/*
 * Decodes an input into steps and plays them through one scene, checking after each step that the
 * receiver's and app's counts still add up. The decoding loop at the end picks a step from each
 * control byte and calls the run object, which compares counts taken before and after the scene
 * acts. Totals and the first broken rule go into the caller's outcome, and a broken rule does not
 * stop the loop. The closing balance of messages relies on the totals the earlier steps kept, so
 * it comes last.
 */
#include "osc_stream_target.h"

#include <ip/IpEndpointName.h>

#include <algorithm>

#include "fuzz_scene.h"

namespace {
// The receiver formats a sender's address again only when it changes, so the senders differ
// in address as well as in port.
const IpEndpointName senders[4] = {
    IpEndpointName(127, 0, 0, 1, 50000),
    IpEndpointName(127, 0, 0, 1, 50001),
    IpEndpointName(192, 168, 1, 20, 3333),
    IpEndpointName(10, 0, 0, 7, 12345),
};

// The smallest OSC message is an empty address and a bare comma, four bytes each; a bundle's
// elements are larger still.
const std::size_t smallestMessageBytes = 8;

// One input's run: the scene, and the rules each step must keep, checked on what the
// receiver and the app show of themselves.
class StreamRun {
public:
    explicit StreamRun(OscStreamOutcome& outcome) : outcome(outcome) {}

    void feed(const std::uint8_t* data, std::size_t size, const IpEndpointName& sender) {
        // A datagram that would pass the budget is skipped whole, so a smaller one later may still
        // fit. The budget counts the size before the cut to the receive buffer.
        if (outcome.bytesFed + size > oscStreamByteBudget) return;
        ofxOscReceiver& receiver = scene.app.receiver;
        const std::size_t waitingBefore = receiver.getNumWaitingMessages();
        const std::size_t droppedBefore = receiver.getNumDroppedMessages();
        scene.takeDatagram(data, size, sender);
        const std::size_t waiting = receiver.getNumWaitingMessages();
        const std::size_t dropped = receiver.getNumDroppedMessages();
        ++outcome.datagramsFed;
        outcome.bytesFed += size;

        require(dropped >= droppedBefore, "the count of dropped messages never falls");
        require(waiting >= waitingBefore, "a datagram takes no queued message away");
        // Had either count fallen, the unsigned subtractions below would wrap to huge values, so
        // the step ends here with the rule already recorded.
        if (!outcome.brokenRule.empty()) return;
        // Dropped messages count as arrived too: if waiting goes from 3 to 5 and dropped from 1 to
        // 2, three arrived.
        const std::size_t arrived = (waiting - waitingBefore) + (dropped - droppedBefore);
        // The division rounds down, so 20 bytes allow two messages, and a datagram cut to 4098
        // bytes allows 512.
        require(arrived <= std::min(size, fuzzReceiveBufferSize) / smallestMessageBytes,
                "a datagram brings at most one message per eight bytes it arrives with");
        requireWaitingAgrees();
        outcome.messagesArrived += arrived;
    }

    void update() {
        ofxOscReceiver& receiver = scene.app.receiver;
        const std::size_t waitingBefore = receiver.getNumWaitingMessages();
        const std::size_t droppedBefore = receiver.getNumDroppedMessages();
        const std::size_t trailBefore = scene.app.pts.size();
        const std::size_t particlesBefore = scene.app.particles.size();
        scene.idle();
        ++outcome.updates;
        const std::size_t trail = scene.app.pts.size();

        // Nothing arrives while this thread updates, so the drain finds every message queued,
        // and takes them all up to a frame's share.
        const std::size_t taken = std::min(waitingBefore, oscMessagesPerFrame);
        // With 3000 waiting, 2048 are taken and 952 must remain.
        require(receiver.getNumWaitingMessages() == waitingBefore - taken,
                "an update takes every waiting message, up to a frame's share");
        require(receiver.getNumDroppedMessages() == droppedBefore,
                "only an arriving message is dropped");
        // The first half guards the subtraction: the trail may not shrink here, since the app's
        // default trail limit of 0 keeps the points until a press.
        require(trail >= trailBefore && trail - trailBefore <= waitingBefore,
                "an update adds at most one trail point per message it takes");
        require(trail - trailBefore <= taken,
                "an update lays no trail point for a message it leaves");
        // An upper bound, not an equality, so particles may also go during the update. Two new
        // points allow at most ten more particles.
        require(scene.app.particles.size() <= particlesBefore + 5 * (trail - trailBefore),
                "each new trail point sheds five particles, and the motion step adds none");
        requireWaitingAgrees();
        outcome.messagesDrained += taken;
        outcome.largestBacklog = std::max(outcome.largestBacklog, waitingBefore);
        outcome.longestTrail = std::max(outcome.longestTrail, trail);

        // Calls the app directly, because a press through the frame cycle is dropped until a frame
        // has been drawn, and an input may update many times without a redraw. The longest trail
        // is recorded above, before this clears it.
        if (trail > oscStreamTrailBound) {
            scene.app.mousePressed(0, 0, 0);
            ++outcome.clears;
        }
    }

    void draw() {
        const int endedBefore = scene.recorder.framesEnded;
        scene.display();
        ++outcome.draws;
        require(scene.recorder.framesEnded == endedBefore + 1, "a redraw ends one frame");
        // Only the count of frames is read, so a long input keeps one frame's drawing at most.
        scene.recorder.primitives.clear();
        scene.recorder.textRuns.clear();
    }

    void press() {
        // Read before the press, since it decides which of the two rules below applies.
        const bool accepted = ofGetFrameNum() > 0;
        const std::size_t trailBefore = scene.app.pts.size();
        const std::size_t particlesBefore = scene.app.particles.size();
        scene.press();
        ++outcome.presses;
        if (accepted) {
            require(scene.app.pts.empty() && scene.app.particles.empty(),
                    "a press after the first frame clears the scene");
        } else {
            require(scene.app.pts.size() == trailBefore &&
                        scene.app.particles.size() == particlesBefore,
                    "a press before the first frame does nothing");
        }
    }

    void finish() {
        ofxOscReceiver& receiver = scene.app.receiver;
        outcome.messagesLeft = receiver.getNumWaitingMessages();
        outcome.messagesDropped = receiver.getNumDroppedMessages();
        // For example, 10 arrived must equal 6 drained, 3 left and 1 dropped. When a datagram step
        // ended early its messages are missing from the total, but the rule it broke was recorded
        // first and stays.
        require(outcome.messagesArrived ==
                    outcome.messagesDrained + outcome.messagesLeft + outcome.messagesDropped,
                "every message that arrives is taken, left queued or dropped");
        outcome.framesDrawn = scene.recorder.framesEnded;
        outcome.trailPoints = scene.app.pts.size();
        outcome.particles = scene.app.particles.size();
        outcome.tilted = scene.app.q != 0 || scene.app.w != 0 || scene.app.e != 0;
    }

private:
    // Keeps the first failure, since later ones may merely follow from it.
    void require(bool held, const char* rule) {
        if (!held && outcome.brokenRule.empty()) outcome.brokenRule = rule;
    }

    void requireWaitingAgrees() {
        ofxOscReceiver& receiver = scene.app.receiver;
        require(receiver.hasWaitingMessages() == (receiver.getNumWaitingMessages() > 0),
                "the receiver has waiting messages exactly when it counts some");
    }

    FuzzScene scene;
    OscStreamOutcome& outcome;
};
}  // namespace

// The last datagram is remembered as a pointer into the input, not a copy, so the data must stay
// in place until the run ends.
OscStreamOutcome runOscStream(const std::uint8_t* data, std::size_t size) {
    OscStreamOutcome outcome;
    StreamRun run(outcome);
    const std::uint8_t* at = data;
    const std::uint8_t* const end = data + size;
    const std::uint8_t* last = nullptr;
    std::size_t lastSize = 0;
    const IpEndpointName* lastSender = &senders[0];
    while (at < end) {
        // The low three bits choose the step; the upper five, 0 to 31, serve as its parameter
        // where it has one.
        const std::uint8_t control = *at++;
        switch (control % 8) {
            case 0: {
                // Without two bytes for the length there is no datagram to read, so moving to the
                // end stops the loop.
                if (end - at < 2) {
                    at = end;
                    break;
                }
                // Bytes 1 and 44 give 1 × 256 + 44 = 300.
                const std::size_t length = std::size_t(at[0]) << 8 | at[1];
                at += 2;
                last = at;
                // A length beyond the input is shortened to what remains, possibly zero, which
                // keeps the read position within the data.
                lastSize = std::min(length, std::size_t(end - at));
                lastSender = &senders[(control / 8) % 4];
                at += lastSize;
                run.feed(last, lastSize, *lastSender);
                break;
            }
            case 1:
                // A repeat before the first datagram has nothing to send and does nothing.
                if (last == nullptr) break;
                // Control byte 17 gives 17 / 8 = 2, hence 1 + 16 = 17 repeats, each still held to
                // the byte budget.
                for (int i = 0; i < 1 + 8 * (control / 8); ++i)
                    run.feed(last, lastSize, *lastSender);
                break;
            case 2:
                run.update();
                break;
            case 3:
                run.draw();
                break;
            case 4:
                run.press();
                break;
            default:
                run.update();
                run.draw();
                break;
        }
    }
    run.finish();
    return outcome;
}
