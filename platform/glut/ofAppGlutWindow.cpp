#include "ofAppGlutWindow.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ofFrameCycle.h"
#include "ofGLRenderer.h"
#include "ofGraphics.h"
#include "ofReporter.h"
#include "ofStandardOutput.h"

namespace {
// GLUT's callbacks carry no user pointer, so they reach the cycle through this one global. The
// runner owns the cycle.
ofFrameCycle* glutFrameCycle = nullptr;

// fluxbox, asked while it is still placing the window, now and then leaves the full-screen
// window 19 pixels down; one more ask puts it right. The checks are spaced so that the window
// manager has taken one ask before the next check, and they go on long enough for a slow one.
constexpr int fullScreenChecks = 20;
constexpr std::chrono::milliseconds fullScreenCheckSpacing{250};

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

bool windowManagerSaysFullScreen(Display* display, Window window) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type,
                                          &format, &items, &remaining, &value);
    bool found = false;
    if (status == Success && value != nullptr && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(value);
        for (unsigned long i = 0; i < items && !found; ++i) found = atoms[i] == fullScreen;
    }
    if (value != nullptr) XFree(value);
    return found;
}

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Rectangle screenOf(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return {0, 0, WidthOfScreen(attributes.screen), HeightOfScreen(attributes.screen)};
}

// Where the window lies on the screen, whatever frames the window manager put around it.
Rectangle placeOf(Display* display, Window window) {
    Window root = None;
    Window child = None;
    Rectangle place;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    XGetGeometry(display, window, &root, &place.x, &place.y, &width, &height, &border, &depth);
    XTranslateCoordinates(display, window, root, 0, 0, &place.x, &place.y, &child);
    place.width = int(width);
    place.height = int(height);
    return place;
}

// With several monitors a full-screen window covers one of them, so the test is only that no
// part of it lies off the screen.
bool hangsOff(const Rectangle& place, const Rectangle& screen) {
    return place.x < screen.x || place.y < screen.y ||
           place.x + place.width > screen.x + screen.width ||
           place.y + place.height > screen.y + screen.height;
}

void sendFullScreenState(Display* display, Window window, long action) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    // Source 1: a normal application.
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// freeglut's own words, as it would write them, and for the one failure a newcomer meets first
// (no display, as over ssh or in a container) what to do about it. freeglut goes on after its
// error callback as if nothing had happened, so the process ends here, as freeglut ends it.
void onToolkitError(const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    const std::string& name = ofGetProgramName();
    ofWriteLine(ofStandardStream::error, "freeglut (" + name + "): " + text);
    if (std::string_view(text).rfind("failed to open display", 0) == 0) {
        ofWriteLine(ofStandardStream::error,
                    name + ": no X display to draw on: set DISPLAY to a running one (DISPLAY=:0 " +
                        name +
                        "), or run 'make run' in the source tree, which shows the demo on "
                        "a virtual display");
    }
    std::exit(1);
}

struct MonitorList {
    //! -1 when the display cannot be opened.
    int count = -1;
    //! The one asked for, when it is there.
    std::optional<Rectangle> chosen;
};

// The monitors as `xrandr --listmonitors` lists them, inactive ones too, in its order. A display
// that cannot be opened yields none, and GLUT then says why.
MonitorList monitorsOf(int n) {
    MonitorList list;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return list;
    list.count = 0;
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        XRRMonitorInfo* monitors =
            XRRGetMonitors(display, DefaultRootWindow(display), False, &list.count);
        if (monitors != nullptr) {
            if (n >= 0 && n < list.count) {
                const XRRMonitorInfo& m = monitors[n];
                list.chosen = Rectangle{m.x, m.y, m.width, m.height};
            }
            XRRFreeMonitors(monitors);
        }
    }
    XCloseDisplay(display);
    return list;
}

// Whether extensions, GLX's space-separated list, names extension itself (not one it begins).
bool offers(const char* extensions, const char* extension) {
    const std::size_t length = std::strlen(extension);
    for (const char* at = extensions; at != nullptr && (at = std::strstr(at, extension));
         at += length) {
        const bool starts = at == extensions || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

// Frames drawn faster than the display refreshes are never seen, and an idle scene would keep
// two cores busy drawing them; interval 1 has each swap wait for the refresh. A driver that
// offers neither extension (Xvfb's, with no refresh to wait for) swaps as it always did.
void setSwapInterval(int interval) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    const auto address = [](const char* name) {
        return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
    };
    if (offers(extensions, "GLX_EXT_swap_control")) {
        const auto swapInterval =
            reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(address("glXSwapIntervalEXT"));
        if (swapInterval != nullptr) swapInterval(display, glXGetCurrentDrawable(), interval);
    } else if (offers(extensions, "GLX_MESA_swap_control")) {
        const auto swapInterval =
            reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(address("glXSwapIntervalMESA"));
        if (swapInterval != nullptr) swapInterval(unsigned(interval));
    }
}

void onDisplay() { glutFrameCycle->display(); }
void onIdle() { glutFrameCycle->idle(); }
void onIdlePauseOver(int) { glutIdleFunc(onIdle); }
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

void ofAppGlutWindow::placeAt(int x, int y) { placement = Area{x, y, 0, 0}; }

void ofAppGlutWindow::putOnMonitor(int n) { monitor = n; }

void ofAppGlutWindow::setupOpenGL(ofFrameCycle& cycle, int w, int h, int screenMode) {
    glutFrameCycle = &cycle;
    if (monitor) {
        const MonitorList monitors = monitorsOf(*monitor);
        if (monitors.count >= 0 && !monitors.chosen) {
            const char* display = std::getenv("DISPLAY");
            ofWriteLine(ofStandardStream::error,
                        programName + ": there is no monitor " + std::to_string(*monitor) +
                            " on display " + (display != nullptr ? display : "") + ", which has " +
                            (monitors.count == 0 ? std::string("none")
                             : monitors.count == 1
                                 ? std::string("monitor 0 only")
                                 : "monitors 0 to " + std::to_string(monitors.count - 1)) +
                            " (xrandr --listmonitors)");
            exitProcess(1);
        }
        if (monitors.chosen) {
            area = {monitors.chosen->x, monitors.chosen->y, monitors.chosen->width,
                    monitors.chosen->height};
        }
    }
    // GLUT gets an argument list of our own: the command line is not the toolkit's to read.
    static char* arguments[] = {programName.data(), nullptr};
    int argumentCount = 1;
    glutInitErrorFunc(onToolkitError);
    glutInit(&argumentCount, arguments);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);

    glutInitWindowSize(w, h);
    const bool placed = placement || monitor;
    if (placed) {
        const Area corner = placement.value_or(Area{});
        glutInitWindowPosition(area.x + corner.x, area.y + corner.y);
    }
    // A window among others on a desktop is known by its title, in its title bar and the task
    // list; full screen shows none, and keeps the empty one.
    glutCreateWindow(screenMode == OF_WINDOW ? programName.c_str() : "");
    // Taskbars group windows, and desktops match them to their entries (StartupWMClass), by
    // WM_CLASS; freeglut sets none.
    XClassHint classHint{programName.data(), programName.data()};
    XSetClassHint(glXGetCurrentDisplay(), glXGetCurrentDrawable(), &classHint);
    // GLUT leaves a window's place to the window manager; with none (a kiosk, Xvfb) the window
    // would hang a pixel off the top-left corner of the screen.
    if (screenMode == OF_WINDOW && !placed && !windowManagerRunning()) glutPositionWindow(0, 0);
    if (!monitor) area = {0, 0, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)};
    setSwapInterval(verticalSync ? 1 : 0);

    static ofGLRenderer renderer;
    ofSetCurrentRenderer(&renderer);
    ofSetupGraphicDefaults();

    const int grantedWidth = glutGet(GLUT_WINDOW_WIDTH);
    const int grantedHeight = glutGet(GLUT_WINDOW_HEIGHT);
    settledSize = screenMode == OF_WINDOW ? Area{0, 0, grantedWidth, grantedHeight}
                                          : Area{0, 0, area.width, area.height};
    cycle.windowCreated(grantedWidth, grantedHeight, screenMode);
}

void ofAppGlutWindow::initializeWindow() {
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
        fullScreenChecksLeft = fullScreenChecks;
        nextFullScreenCheck = std::chrono::steady_clock::now() + fullScreenCheckSpacing;
        return;
    }
    // With no window manager to ask, cover the screen (or the monitor) ourselves.
    glutPositionWindow(area.x, area.y);
    glutReshapeWindow(area.width, area.height);
}

void ofAppGlutWindow::keepFullScreen() {
    if (fullScreenChecksLeft == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextFullScreenCheck) return;
    nextFullScreenCheck = now + fullScreenCheckSpacing;
    --fullScreenChecksLeft;

    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    // Until the window manager has taken the request, the window is where it was placed.
    if (!windowManagerSaysFullScreen(display, window)) return;
    const Rectangle screen =
        monitor ? Rectangle{area.x, area.y, area.width, area.height} : screenOf(display, window);
    if (!hangsOff(placeOf(display, window), screen)) {
        fullScreenChecksLeft = 0;
        return;
    }
    // Asked again at the same size, fluxbox keeps its stale layout; leaving full screen and
    // shrinking the window first makes it lay the window out afresh. The window manager takes
    // the three requests in order.
    sendFullScreenState(display, window, 0);
    XResizeWindow(display, window, unsigned(screen.width / 2), unsigned(screen.height / 2));
    sendFullScreenState(display, window, 1);
    XFlush(display);
}

// With no idle callback glutMainLoop waits on the X connection and its timers together, so
// Escape and the pointer are answered during the pause as at any other time.
void ofAppGlutWindow::pauseIdle(std::chrono::milliseconds pause) {
    glutIdleFunc(nullptr);
    glutTimerFunc(unsigned(pause.count()), onIdlePauseOver, 0);
}

void ofAppGlutWindow::postRedisplay() { glutPostRedisplay(); }

void ofAppGlutWindow::swapBuffers() {
    glutSwapBuffers();
    // A frame is on the screen: the moment to look where the window manager has put it.
    keepFullScreen();
}

void ofAppGlutWindow::exitProcess(int status) { std::exit(status); }

bool ofAppGlutWindow::readPixels(int width, int height, unsigned char* rgb) {
    glReadBuffer(GL_BACK);
    // Rows packed tight, whatever the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return glGetError() == GL_NO_ERROR;
}
