// A screen of a group for the tests: the real program inside a network namespace of its own,
// on an Xvfb of its own there.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "network_namespaces.h"
#include "xsession.h"

namespace groupscreen {

// How far a particle may have wandered by the time of a capture.
const int wander = 60;

// One screen: the real program with these options, inside the namespace, on an Xvfb of its
// own there.
struct Screen {
    Screen(const netns::Namespace& host, std::vector<std::string> options)
        : session(host.exec({})), program(session, host.exec(withProgram(std::move(options)))) {}

    static std::vector<std::string> withProgram(std::vector<std::string> options) {
        options.insert(options.begin(), EMBERTRAIL_BINARY);
        return options;
    }

    //! The first frame comes after setup, so from then on the receiver is listening.
    bool listening() const { return session.waitForPixel(512, 384, xsession::orange, 30); }

    //! Red disc pixels round (x, y), captured until there are many or the time runs out.
    int discPixelsNear(int x, int y, int enough) const {
        const auto pixelsNear = [&](const xsession::Screenshot& shot) {
            return shot.count(xsession::discRed, x - wander, y - wander, x + wander, y + wander);
        };
        return pixelsNear(session.captureUntil(
            [&](const xsession::Screenshot& shot) { return pixelsNear(shot) >= enough; }, 20));
    }

    xsession::XvfbSession session;
    xsession::ProgramRun program;
};

}  // namespace groupscreen
