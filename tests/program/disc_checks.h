#pragma once

#include <gtest/gtest.h>

#include "xsession.h"

// The discs of one cursor's bursts: captured until many of their red pixels lie within wander
// of (x, y); then none may lie anywhere else.
inline void expectDiscsOnlyNear(const xsession::XvfbSession& session, int x, int y, int wander) {
    const auto near = [&](const xsession::Screenshot& shot) {
        return shot.count(xsession::discRed, x - wander, y - wander, x + wander, y + wander);
    };
    const xsession::Screenshot shot = session.captureUntil(
        [&](const xsession::Screenshot& now) { return near(now) >= 100; }, 20);
    EXPECT_GT(near(shot), 100) << "no discs near " << x << ", " << y;
    EXPECT_EQ(shot.count(xsession::discRed, 0, 0, shot.width, shot.height), near(shot))
        << "red discs away from the cursor";
}
