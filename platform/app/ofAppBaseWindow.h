#pragma once

//! A window system binding the runner can start and hand the application to.
class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;

    //! Creates the window and its GL context; screenMode 1 goes full screen at the first frame.
    virtual void setupOpenGL(int w, int h, int screenMode) = 0;
    //! Installs the window system's callbacks.
    virtual void initializeWindow() = 0;
    //! Calls setup and one update on the runner's app, then runs the event loop; does not return.
    virtual void runAppViaInfiniteLoop() = 0;
};
