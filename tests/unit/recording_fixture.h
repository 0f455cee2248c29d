#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "ofRenderer.h"

// A recorded colour as the 0-255 components it was set with, readable in test failures.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline Rgba bytes(const ofFloatColor& c) {
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)),
            int(std::lround(c.a * 255))};
}

// Each test starts from the drawing defaults with a fresh recording as the backend, and leaves
// the defaults behind for the next.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetupGraphicDefaults();
        ofSetCurrentRenderer(&recorder);
    }
    void TearDown() override {
        ofSetCurrentRenderer(nullptr);
        ofSetupGraphicDefaults();
    }

    ofRecordingRenderer recorder;
};
