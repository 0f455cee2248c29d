#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs the real program on a private X server, so that tests never touch the user's display.
namespace xsession {

struct Rgb {
    int r;
    int g;
    int b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

//! Prints as (r, g, b) in test failures.
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

//! A capture of the whole screen, as 8-bit RGB.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    //! The pixel at (x, y), origin top-left.
    Rgb at(int x, int y) const;
    //! How many pixels in the rectangle [x0, x1) × [y0, y1) have exactly this colour.
    int count(Rgb colour, int x0, int y0, int x1, int y1) const;
    //! Writes a binary PPM, for looking at a failure.
    void savePpm(const std::string& path) const;
};

//! An Xvfb of 1024 × 768 × 24 on a display number it chose itself; stopped when destroyed. It
//! keeps what clients set on it (RandR monitors, say) when the last one goes.
class XvfbSession {
public:
    XvfbSession();
    //! The same, started through launcher (`ip netns exec NAME`, say), through which every
    //! command of shell, output and capture then runs too. A program in a network namespace
    //! reaches a server there by the namespace's own socket, where the one in /tmp, shared
    //! by every namespace, may be another server's of the same display number.
    //! The screen is screenSize (WxH) instead of 1024 × 768 when given.
    explicit XvfbSession(const std::vector<std::string>& launcher,
                         const std::string& screenSize = "1024x768");
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    //! The DISPLAY value, ":N".
    const std::string& display() const { return displayName; }
    //! Runs a shell command with DISPLAY set to this server; returns its exit status.
    int shell(const std::string& command) const;
    //! Runs a shell command with DISPLAY set to this server; returns its standard output.
    std::string output(const std::string& command) const;
    //! Captures the screen with xwd.
    Screenshot capture() const;
    //! Captures until the pixel at (x, y) has colour, or the time runs out.
    bool waitForPixel(int x, int y, Rgb colour, double seconds) const;
    //! Captures until done says the capture is what it waits for, or the time runs out; the
    //! last capture.
    Screenshot captureUntil(const std::function<bool(const Screenshot&)>& done,
                            double seconds) const;

private:
    //! The shell command line that runs command through the launcher.
    std::string inside(const std::string& command) const;

    pid_t serverPid = -1;
    std::string displayName;
    // The launcher as shell words, each followed by a space; empty without one.
    std::string launcherWords;
};

//! Where a run's standard streams go, and what else it starts with open.
struct ProgramStreams {
    //! A path opened for writing (a pipe's name, a device, a file) for standard output or
    //! error; "" to collect it.
    std::string outputTo;
    std::string errorTo;
    //! Standard error onto standard output's open file, as `2>&1` does: nothing collected.
    bool errorToOutput = false;
    //! Started with the descriptor closed: nothing to collect then.
    bool outputClosed = false;
    bool errorClosed = false;
    //! Descriptors left open on /dev/null past the three standard ones, the open-file limit
    //! raised as far as it takes.
    int extraOpen = 0;
};

//! One run of a program on an X server, its standard output and error collected in files.
class ProgramRun {
public:
    //! Starts program (the real binary unless given) with DISPLAY set to the session's; its
    //! standard output goes to outputTo (a pipe's name, a device) when given, and is then not
    //! collected.
    explicit ProgramRun(const XvfbSession& session, const std::string& program = EMBERTRAIL_BINARY,
                        const std::string& outputTo = "");
    //! Starts command[0] with the arguments that follow it, its output as above.
    ProgramRun(const XvfbSession& session, const std::vector<std::string>& command,
               const std::string& outputTo = "");
    //! Starts command[0] with the arguments that follow it, its streams as streams says.
    ProgramRun(const XvfbSession& session, const std::vector<std::string>& command,
               const ProgramStreams& streams);
    //! Kills the program if it is still running.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return childPid; }
    //! Everything the program has written so far.
    std::string standardOutput() const;
    std::string standardError() const;
    //! Waits until standard output contains text.
    bool waitForOutput(const std::string& text, double seconds) const;
    //! The exit status once the program has ended, or nothing if it still runs after seconds.
    //! A program killed by a signal reports 128 + the signal.
    std::optional<int> waitForExit(double seconds);
    bool running();

private:
    std::string outputPath;
    std::string errorPath;
    pid_t childPid = -1;
    std::optional<int> exitStatus;
};

//! The colours the program paints with.
constexpr Rgb orange{255, 100, 0};
constexpr Rgb discRed{255, 0, 0};
constexpr Rgb lineRed{240, 0, 0};

}  // namespace xsession
