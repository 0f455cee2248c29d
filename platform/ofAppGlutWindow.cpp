/*
 * Connects GLUT's window and its events to the frame cycle. setupOpenGL creates the window and its
 * context, sets the renderer and records the size; initializeWindow then builds the cycle and
 * registers the callbacks that forward to it; runAppViaInfiniteLoop starts it and enters GLUT's
 * loop. The order matters, because registering a callback needs a current window and the callbacks
 * use the cycle without checking it.
 */
#include "ofAppGlutWindow.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <memory>

#include "ofAppRunner.h"
#include "ofGLRenderer.h"
#include "ofGraphics.h"

namespace {
// GLUT's callbacks carry no user pointer, so they reach the cycle through this one global.
std::unique_ptr<ofFrameCycle> glutFrameCycle;

void onDisplay() { glutFrameCycle->display(); }
void onIdle() { glutFrameCycle->idle(); }
void onReshape(int w, int h) { glutFrameCycle->reshape(w, h); }

void onMouseButton(int button, int buttonState, int x, int y) {
    glutFrameCycle->mouseButton(button, buttonState == GLUT_DOWN, x, y);
}
void onMotion(int x, int y) { glutFrameCycle->mouseMotion(x, y, true); }
void onPassiveMotion(int x, int y) { glutFrameCycle->mouseMotion(x, y, false); }

void onKeyboard(unsigned char key, int, int) { glutFrameCycle->keyPressed(key); }
void onKeyboardUp(unsigned char key, int, int) { glutFrameCycle->keyReleased(key); }
// GLUT numbers special keys in the same range as characters: the left arrow and 'd' are both 100.
// The added modifier keeps them apart.
void onSpecial(int key, int, int) { glutFrameCycle->keyPressed(key + OF_KEY_MODIFIER); }
void onSpecialUp(int key, int, int) { glutFrameCycle->keyReleased(key + OF_KEY_MODIFIER); }
}  // namespace

void ofAppGlutWindow::setupOpenGL(int w, int h, int screenMode) {
    // GLUT gets an argument list of our own: the command line is not the toolkit's to read.
    static char programName[] = "embertrail";
    static char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
    glutInit(&argumentCount, arguments);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);

    ofRunnerState& state = ofGetRunnerState();
    state.screenMode = screenMode;
    state.screenChangePending = true;

    glutInitWindowSize(w, h);
    glutCreateWindow("");

    // Static, so that the pointer handed over stays valid after this method returns.
    static ofGLRenderer renderer;
    ofSetCurrentRenderer(&renderer);
    ofSetupGraphicDefaults();

    // Read back, since the window system may give a size other than the one asked for.
    state.width = glutGet(GLUT_WINDOW_WIDTH);
    state.height = glutGet(GLUT_WINDOW_HEIGHT);
}

void ofAppGlutWindow::initializeWindow() {
    glutFrameCycle = std::make_unique<ofFrameCycle>(ofGetRunnerState(), *this);
    glutMouseFunc(onMouseButton);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onPassiveMotion);
    glutIdleFunc(onIdle);
    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);
    glutKeyboardUpFunc(onKeyboardUp);
    glutSpecialFunc(onSpecial);
    glutSpecialUpFunc(onSpecialUp);
    glutReshapeFunc(onReshape);
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp*) {
    glutFrameCycle->start();
    glutMainLoop();
}

void ofAppGlutWindow::requestFullScreen() { glutFullScreen(); }

void ofAppGlutWindow::postRedisplay() { glutPostRedisplay(); }

void ofAppGlutWindow::swapBuffers() { glutSwapBuffers(); }

// std::exit runs the atexit handlers, which is how ofExitCallback gets called.
void ofAppGlutWindow::exitProcess(int status) { std::exit(status); }
