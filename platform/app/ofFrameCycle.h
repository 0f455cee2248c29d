#pragma once

#include <chrono>
#include <vector>

#include "ofAppBaseWindow.h"
#include "ofFrameInput.h"
#include "ofScreenSetup.h"

struct ofRunnerState;

//! The runner's frame cycle and input dispatch, driven by the window system's callbacks: the
//! one way by which what happens to the window reaches the runner's state and the app.
//! Everything here runs on the main thread, one callback at a time.
class ofFrameCycle {
public:
    ofFrameCycle(ofRunnerState& state, ofAppBaseWindow& window);

    //! The window exists, w × h as the window system granted it, in screenMode; full screen is
    //! asked for at the first redraw. Comes before the app is handed over, and calls no hook.
    void windowCreated(int w, int h, int screenMode);
    //! setup(), then one update(), before the event loop starts. A setup that throws is
    //! reported on the error stream and ends the process with status 1.
    void start();
    //! An idle turn: the end a signal asked for (ofEndIfSignalled), else update(), then a
    //! redraw request; under a frame-rate cap (ofSetFrameRate), until the next frame is due, a
    //! pause of the idle turns instead.
    void idle();
    //! A redraw: the pending full-screen switch, clear, coordinates, draw(), swap.
    void display();

    //! A button went down (pressed) or up; GLUT numbers buttons 0 left, 1 middle, 2 right, and
    //! reports wheel ticks as buttons 3 to 6, which are dropped.
    void mouseButton(int button, bool pressed, int x, int y);
    //! The pointer moved, with or without a button held.
    void mouseMotion(int x, int y, bool buttonHeld);
    //! An ordinary key, by its character code.
    void keyPressed(int key);
    void keyReleased(int key);
    //! A special key (arrows, function keys), by the window system's code for it.
    void specialKeyPressed(int key);
    void specialKeyReleased(int key);
    //! The window now measures w × h.
    void reshape(int w, int h);

private:
    bool pointerAccepted() const;
    //! Whether a frame is due under the frame-rate cap; when it is not, the idle turns pause
    //! until it is.
    bool frameDue();
    //! The frame's viewport and matrices: the window's, or this tile's of the wall.
    ofScreenSetup screenSetup() const;
    //! Hands this screen's tile to screen 0, which saves the wall's picture.
    void saveWallPicture();
    //! The frame's input, then update(); under a frame input, at most once a frame.
    void update();
    //! Takes the frame's input from the runner's seam and applies it: the pointer events,
    //! then its messages queued for the drain. False when the program ends instead.
    bool applyFrameInput();
    void dispatchPointer(const ofPointerEvent& event);

    ofRunnerState& state;
    ofAppBaseWindow& window;
    // Kept from frame to frame, so that a frame's input reuses the memory of the last.
    ofFrameInput frameInput;
    std::chrono::steady_clock::time_point nextFrame;
    std::vector<unsigned char> tilePicture;
    std::vector<unsigned char> wallPicture;
};

//! The key code of Escape, which ends the program.
constexpr int OF_KEY_ESC = 27;
//! Special keys arrive as their window-system code plus this.
constexpr int OF_KEY_MODIFIER = 256;
