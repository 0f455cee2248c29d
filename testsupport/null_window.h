// A window that shows nothing and never ends the process, for code run by the runner's frame
// cycle without a display: the fuzz targets' scenes, a start that fails, the frames' input.
#pragma once

#include "ofAppBaseWindow.h"

class NullWindow : public ofAppBaseWindow {
public:
    void setupOpenGL(ofFrameCycle&, int, int, int) override {}
    void initializeWindow() override {}
    void runAppViaInfiniteLoop() override {}
    void requestFullScreen() override {}
    void postRedisplay() override {}
    void swapBuffers() override {}
    //! Keeps the status the process would have ended with.
    void exitProcess(int status) override { exitStatus = status; }

    //! -1 until exitProcess.
    int exitStatus = -1;
};
