#pragma once

#include <chrono>
#include <thread>

class ofFrameCycle;

//! Window modes of ofSetupOpenGL.
enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

//! A window system, and everything the runner and its frame cycle ask of it. The window tells
//! what happens to it (the size it was granted, its mode, input, redraws) to its frame cycle
//! alone, and never writes the runner's state itself. Main thread.
class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;

    //! Creates the window and its GL context, asking for w × h in screenMode, and reports the
    //! size granted and the mode to cycle, which from then on hears of every event; in
    //! OF_FULLSCREEN the cycle asks for full screen at the first redraw. The runner's first call.
    virtual void setupOpenGL(ofFrameCycle& cycle, int w, int h, int screenMode) = 0;
    //! Installs the window system's callbacks.
    virtual void initializeWindow() = 0;
    //! Starts the frame cycle (setup, then one update), then runs the event loop; does not
    //! return.
    virtual void runAppViaInfiniteLoop() = 0;

    //! Asks for full screen; the new size arrives later as a reshape.
    virtual void requestFullScreen() = 0;
    //! Asks for one redraw; several requests before it come as one.
    virtual void postRedisplay() = 0;
    virtual void swapBuffers() = 0;
    //! No idle turn for this long, while window events are still answered; a window system
    //! that cannot wait on both just sleeps.
    virtual void pauseIdle(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }
    //! Ends the process through the C library's exit, so that exit handlers run.
    virtual void exitProcess(int status) = 0;
    //! Reads the frame just drawn, not yet swapped, as width × height 8-bit RGB pixels into
    //! rgb, bottom row first; false when this window cannot.
    virtual bool readPixels(int width, int height, unsigned char* rgb) {
        (void)width;
        (void)height;
        (void)rgb;
        return false;
    }
};
