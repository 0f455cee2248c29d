#pragma once

//! The application object the runner drives: override the hooks you need.
class ofBaseApp {
public:
    ofBaseApp() = default;
    virtual ~ofBaseApp() = default;

    //! Called once, after the window exists and before the first update.
    virtual void setup() {}
    //! Called once per frame before draw; motion is counted per call.
    virtual void update() {}
    //! Called once per frame with the window cleared and pixel coordinates set.
    virtual void draw() {}
    //! Called by the exit handler just before the object is deleted.
    virtual void exit() {}

    //! Called after the window size has changed; ofGetWidth() already reports it.
    virtual void windowResized(int /*w*/, int /*h*/) {}

    //! Character code 0-255, or a special key's code + 256.
    virtual void keyPressed(int /*key*/) {}
    virtual void keyReleased(int /*key*/) {}

    //! Pointer moved with no button held.
    virtual void mouseMoved(int /*x*/, int /*y*/) {}
    //! Pointer moved with a button held; button is the latest pressed one.
    virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
    //! Called after the three-argument form on every release.
    virtual void mouseReleased() {}
    virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}

    //! Audio hooks, kept for the slot order; this platform never calls them.
    virtual void audioReceived(float* /*input*/, int /*bufferSize*/, int /*nChannels*/) {}
    virtual void audioRequested(float* /*output*/, int /*bufferSize*/, int /*nChannels*/) {}

    //! The latest pointer position the runner reported.
    int mouseX = 0;
    int mouseY = 0;
};
