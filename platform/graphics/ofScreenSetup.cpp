/*
 * Builds the viewport and matrices that make drawing coordinates match window pixels with y
 * running down. A tile's setup is the whole wall's with only the viewport's corner moved; the
 * wall's chains a perspective, a look-at and a vertical flip. Element (row, column) sits at
 * m[column * 4 + row], and in a product the right-hand matrix acts on a vertex first.
 */
#include "ofScreenSetup.h"

#include <cmath>

ofMatrix4 ofMatrix4::identity() {
    ofMatrix4 result{};
    result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1;
    return result;
}

ofMatrix4 ofMatrix4::operator*(const ofMatrix4& other) const {
    ofMatrix4 result{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * other.m[column * 4 + k];
            result.m[column * 4 + row] = sum;
        }
    }
    return result;
}

ofMatrix4 ofPerspectiveMatrix(float fovyDegrees, float aspect, float zNear, float zFar) {
    // Dividing by 360 gives half the angle in radians: 60 degrees becomes 30, whose tangent 0.577
    // makes f 1.732.
    const double f = 1.0 / std::tan(fovyDegrees * M_PI / 360.0);
    ofMatrix4 result{};
    result.m[0] = float(f / aspect);
    result.m[5] = float(f);
    result.m[10] = float((zFar + zNear) / double(zNear - zFar));
    result.m[11] = -1;
    result.m[14] = float(2.0 * zFar * zNear / double(zNear - zFar));
    return result;
}

ofMatrix4 ofLookAtMatrix(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                         float centerZ, float upX, float upY, float upZ) {
    auto normalise = [](double v[3]) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A zero vector stays zero instead of turning into NaN.
        if (length == 0) return;
        for (int i = 0; i < 3; ++i) v[i] /= length;
    };
    auto cross = [](const double a[3], const double b[3], double out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    double forward[3] = {double(centerX) - eyeX, double(centerY) - eyeY, double(centerZ) - eyeZ};
    double up[3] = {upX, upY, upZ};
    normalise(forward);
    double side[3];
    cross(forward, up, side);
    normalise(side);
    double trueUp[3];
    cross(side, forward, trueUp);

    ofMatrix4 rotation = ofMatrix4::identity();
    for (int i = 0; i < 3; ++i) {
        rotation.m[i * 4 + 0] = float(side[i]);
        rotation.m[i * 4 + 1] = float(trueUp[i]);
        rotation.m[i * 4 + 2] = float(-forward[i]);
    }
    ofMatrix4 translation = ofMatrix4::identity();
    translation.m[12] = -eyeX;
    translation.m[13] = -eyeY;
    translation.m[14] = -eyeZ;
    return rotation * translation;
}

ofScreenSetup ofMakeScreenSetup(int w, int h) {
    const float width = float(w);
    const float height = float(h);
    const float halfFov = 0.5235988f;
    // At this distance a 60-degree view is exactly height units tall at z = 0, so one unit covers
    // one pixel; for 600 rows it is 300 / 0.577, about 520.
    const float distance = (height / 2.0f) / std::tan(halfFov);

    ofScreenSetup screen;
    screen.viewportWidth = w;
    screen.viewportHeight = h > 0 ? h : 1;
    screen.projection =
        ofPerspectiveMatrix(60.0f, width / height, distance / 10.0f, distance * 10.0f);

    // The product below acts from the right: down takes y to y - height, then flip negates it, so
    // with 600 rows y = 0 becomes 600, the top, and y = 600 becomes 0.
    ofMatrix4 flip = ofMatrix4::identity();
    flip.m[5] = -1;
    ofMatrix4 down = ofMatrix4::identity();
    down.m[13] = -height;
    screen.modelview =
        ofLookAtMatrix(width / 2, height / 2, distance, width / 2, height / 2, 0, 0, 1, 0) * flip *
        down;
    return screen;
}

ofScreenSetup ofMakeTileSetup(int w, int h, int left, int top, int tileHeight) {
    ofScreenSetup screen = ofMakeScreenSetup(w, h);
    // OpenGL counts the viewport's rows from the bottom of the window.
    screen.viewportX = -left;
    // On a wall of 1200 rows, a 600-row tile at top 0 gets -600 and the one below it, at top 600,
    // gets 0.
    screen.viewportY = -(h - top - tileHeight);
    return screen;
}
