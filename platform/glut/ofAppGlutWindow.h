#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "ofAppBaseWindow.h"

//! The GLUT window: creates the window and forwards every GLUT callback, and its own size and
//! mode, to the runner's ofFrameCycle.
class ofAppGlutWindow : public ofAppBaseWindow {
public:
    //! A window titled, and classed for the desktop's task list, by the program's name.
    explicit ofAppGlutWindow(std::string programName) : programName(std::move(programName)) {}

    //! Initialises GLUT and creates the window; fails with a message when there is no display.
    void setupOpenGL(ofFrameCycle& cycle, int w, int h, int screenMode) override;
    void initializeWindow() override;
    void runAppViaInfiniteLoop() override;

    void requestFullScreen() override;
    void postRedisplay() override;
    void swapBuffers() override;
    void exitProcess(int status) override;

private:
    //! For a few seconds after the full-screen request, looks now and then whether the window
    //! manager says the window is full screen but has left it hanging off the screen, and asks
    //! again if so. Main thread, after each frame is swapped.
    void keepFullScreen();

    std::string programName;
    int fullScreenChecksLeft = 0;
    std::chrono::steady_clock::time_point nextFullScreenCheck;
};
