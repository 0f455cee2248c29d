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
    //! Where the viewport's lower-left corner lies in the window: 0, 0 but on a wall's tile.
    int viewportX = 0;
    int viewportY = 0;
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
//! The screen for one tile of a wall of w × h pixels, the tile's window showing the wall's
//! pixels from (left, top), tileHeight rows of them: the wall's own matrices and viewport,
//! the viewport moved by whole pixels, so that every pixel of the tile is the one the wall's
//! window of w × h would have there.
ofScreenSetup ofMakeTileSetup(int w, int h, int left, int top, int tileHeight);
