#include "ofAppGlutWindow.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "ofAppRunner.h"
#include "ofGLRenderer.h"
#include "ofGraphics.h"

namespace {
// GLUT's callbacks carry no user pointer, so they reach the cycle through this one global.
std::unique_ptr<ofFrameCycle> glutFrameCycle;

// Full screen is a request to the window manager; a bare X server (a kiosk, Xvfb) has none.
bool windowManagerRunning() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &remaining, &value);
    if (value != nullptr) XFree(value);
    return status == Success && items == 1;
}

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
void onSpecial(int key, int, int) { glutFrameCycle->specialKeyPressed(key); }
void onSpecialUp(int key, int, int) { glutFrameCycle->specialKeyReleased(key); }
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
    // Taskbars group windows, and desktops match them to their entries (StartupWMClass), by
    // WM_CLASS; freeglut sets none.
    XClassHint classHint{programName, programName};
    XSetClassHint(glXGetCurrentDisplay(), glXGetCurrentDrawable(), &classHint);

    static ofGLRenderer renderer;
    ofSetCurrentRenderer(&renderer);
    ofSetupGraphicDefaults();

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

void ofAppGlutWindow::runAppViaInfiniteLoop() {
    glutFrameCycle->start();
    glutMainLoop();
}

void ofAppGlutWindow::requestFullScreen() {
    if (windowManagerRunning()) {
        glutFullScreen();
        return;
    }
    // With no window manager to ask, cover the screen ourselves.
    glutPositionWindow(0, 0);
    glutReshapeWindow(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
}

void ofAppGlutWindow::postRedisplay() { glutPostRedisplay(); }

void ofAppGlutWindow::swapBuffers() { glutSwapBuffers(); }

void ofAppGlutWindow::exitProcess(int status) { std::exit(status); }
