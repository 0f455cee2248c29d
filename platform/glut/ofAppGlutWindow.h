#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "ofAppBaseWindow.h"

//! The GLUT window: creates the window and forwards every GLUT callback, and its own size and
//! mode, to the runner's ofFrameCycle.
class ofAppGlutWindow : public ofAppBaseWindow {
public:
    //! A window titled, and classed for the desktop's task list, by the program's name.
    explicit ofAppGlutWindow(std::string programName) : programName(std::move(programName)) {}

    //! Puts the window's top-left corner at x, y, counted from the top-left corner of the
    //! monitor it is on (of the X screen without one). Before setupOpenGL.
    void placeAt(int x, int y);
    //! Puts the window on monitor n of the X screen, counted from 0 as `xrandr --listmonitors`
    //! counts them: full screen covers that monitor alone. A monitor that is not there ends the
    //! program at setupOpenGL with a line saying which there are, and status 1. Before
    //! setupOpenGL.
    void putOnMonitor(int n);
    //! The size the window has once it is up: the size granted for a window, the size of its
    //! monitor (or of the X screen) in full screen. After setupOpenGL.
    int settledWidth() const { return settledSize.width; }
    int settledHeight() const { return settledSize.height; }
    //! Whether swaps wait for the display's vertical refresh, where the driver lets that be
    //! asked (on by default); false swaps at once. Before setupOpenGL, main thread.
    void setVerticalSync(bool wait) { verticalSync = wait; }

    //! Initialises GLUT and creates the window; fails with a message when there is no display.
    void setupOpenGL(ofFrameCycle& cycle, int w, int h, int screenMode) override;
    void initializeWindow() override;
    void runAppViaInfiniteLoop() override;

    void requestFullScreen() override;
    void pauseIdle(std::chrono::milliseconds pause) override;
    void postRedisplay() override;
    void swapBuffers() override;
    void exitProcess(int status) override;
    //! From the back buffer, where the frame was drawn.
    bool readPixels(int width, int height, unsigned char* rgb) override;

private:
    //! For a few seconds after the full-screen request, looks now and then whether the window
    //! manager says the window is full screen but has left it hanging off the screen, and asks
    //! again if so. Main thread, after each frame is swapped.
    void keepFullScreen();

    std::string programName;

    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    std::optional<Area> placement;
    std::optional<int> monitor;
    //! Where the window goes and what full screen covers: the monitor asked for, or the screen.
    Area area;
    Area settledSize;
    bool verticalSync = true;
    int fullScreenChecksLeft = 0;
    std::chrono::steady_clock::time_point nextFullScreenCheck;
};
