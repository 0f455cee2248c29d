#include "ofGraphicsMath.h"

#include <cmath>

namespace {
// The unit polygon is the same for every circle of one resolution, so it is worked out once.
const std::vector<ofPoint>& unitPolygon(int resolution) {
    static std::vector<ofPoint> polygon;
    if (int(polygon.size()) != resolution) {
        polygon.clear();
        // In single precision like every other coordinate: theta_k = k * 2pi / resolution, with
        // 2pi rounded to float, and the float cosine and sine of it.
        const float twoPi = float(2 * M_PI);
        for (int k = 0; k < resolution; ++k) {
            const float angle = float(k) * twoPi / float(resolution);
            polygon.emplace_back(std::cos(angle), std::sin(angle), 0.0f);
        }
    }
    return polygon;
}
}  // namespace

void ofAppendCircleVertices(float x, float y, float radius, int resolution,
                            std::vector<ofPoint>& out) {
    if (resolution <= 0) return;
    for (const ofPoint& unit : unitPolygon(resolution)) {
        out.emplace_back(x + radius * unit.x, y + radius * unit.y, 0.0f);
    }
}

ofPoint ofCatmullRomPoint(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                          const ofPoint& p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    auto blend = [&](float a, float b, float c, float d) {
        return 0.5f * ((2 * b) + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                       (3 * b - a - 3 * c + d) * t3);
    };
    return ofPoint(blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y), 0.0f);
}

void ofAppendCatmullRomSpan(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                            const ofPoint& p3, int samples, std::vector<ofPoint>& out) {
    if (samples < 2) return;
    const float last = float(samples - 1);
    for (int k = 0; k < samples; ++k) {
        out.push_back(ofCatmullRomPoint(p0, p1, p2, p3, float(k) / last));
    }
}
