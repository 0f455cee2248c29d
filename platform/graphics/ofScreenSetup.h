#pragma once

//! A 4 × 4 matrix in OpenGL's column-major order.
struct ofMatrix4 {
    float m[16];

    //! The identity matrix.
    static ofMatrix4 identity();
    //! this × other, as OpenGL multiplies a current matrix by a new one.
    ofMatrix4 operator*(const ofMatrix4& other) const;
};

//! The viewport and matrices of one frame: pixel coordinates, origin top-left, y down.
struct ofScreenSetup {
    int viewportWidth;
    int viewportHeight;
    ofMatrix4 projection;
    ofMatrix4 modelview;
};

//! What gluPerspective multiplies by.
ofMatrix4 ofPerspectiveMatrix(float fovyDegrees, float aspect, float zNear, float zFar);
//! What gluLookAt multiplies by.
ofMatrix4 ofLookAtMatrix(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                         float centerZ, float upX, float upY, float upZ);

//! The screen for a window of w × h pixels: a 60° perspective whose plane z = 0 is pixel-exact.
ofScreenSetup ofMakeScreenSetup(int w, int h);
