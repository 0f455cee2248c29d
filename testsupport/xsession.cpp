/*
 * Starts a virtual X server and the programs shown on it as child processes, then looks at them
 * from outside, through screen captures, collected output and exit statuses. The session's
 * constructor blocks until the server reports its display number, which every later command and
 * run receives as DISPLAY. A capture travels from xwd through a temporary file into a decoder, and
 * the pixel waits repeat that whole trip until a steady-clock deadline. A run sends its streams to
 * temporary files that are read again from the start at each query. The session has to outlive its
 * runs, since its destructor stops the server they draw on.
 */
#include "xsession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "shell_run.h"

namespace xsession {
namespace {

using Clock = std::chrono::steady_clock;

// The fraction is cut to whole milliseconds: 0.25 gives 250 ms, 0.0005 gives none.
Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

std::uint32_t bigEndian32(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed, which
    // would set all the higher bits of the value.
    for (int i = 0; i < 4; ++i) value = (value << 8) | std::uint8_t(bytes[offset + i]);
    return value;
}

// The number of zero bits below the mask's lowest set bit: 0xff0000 gives 16. A zero mask gives 0,
// as without that test the loop would never end.
int shiftOf(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Decodes the 24- or 32-bit ZPixmap that xwd writes for a TrueColor screen.
Screenshot decodeXwd(const std::string& bytes) {
    // The last header field read below ends at byte 80, so this check covers them all. It also
    // catches the empty text that a failed xwd leaves.
    if (bytes.size() < 100) throw std::runtime_error("xwd wrote no image");
    const std::uint32_t headerSize = bigEndian32(bytes, 0);
    const std::uint32_t width = bigEndian32(bytes, 16);
    const std::uint32_t height = bigEndian32(bytes, 20);
    const std::uint32_t byteOrder = bigEndian32(bytes, 28);
    const std::uint32_t bitsPerPixel = bigEndian32(bytes, 44);
    const std::uint32_t bytesPerLine = bigEndian32(bytes, 48);
    const std::uint32_t redMask = bigEndian32(bytes, 56);
    const std::uint32_t greenMask = bigEndian32(bytes, 60);
    const std::uint32_t blueMask = bigEndian32(bytes, 64);
    const std::uint32_t colourCount = bigEndian32(bytes, 76);
    // The pixels come after the header, whose stated size includes the window name, and after a
    // colour map of 12 bytes an entry: a header of 107 bytes and 256 entries put them at 3179.
    const std::size_t pixels = headerSize + std::size_t(colourCount) * 12;
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    if (bytesPerPixel < 3 || bytes.size() < pixels + std::size_t(bytesPerLine) * height) {
        throw std::runtime_error("xwd image is not 24-bit true colour");
    }

    Screenshot shot;
    shot.width = int(width);
    shot.height = int(height);
    shot.rgb.resize(std::size_t(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = pixels + std::size_t(y) * bytesPerLine + x * bytesPerPixel;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < bytesPerPixel; ++i) {
                const std::uint32_t byte = std::uint8_t(bytes[at + i]);
                // Byte order 0 means least significant byte first. The bytes 00 64 ff 00 then make
                // 0x00ff6400, which masks of ff0000, ff00 and ff split into 255, 100, 0; in the
                // other order the same pixel is stored as 00 ff 64 00.
                value |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytesPerPixel - 1 - i));
            }
            std::uint8_t* out = &shot.rgb[(std::size_t(y) * width + x) * 3];
            out[0] = std::uint8_t((value & redMask) >> shiftOf(redMask));
            out[1] = std::uint8_t((value & greenMask) >> shiftOf(greenMask));
            out[2] = std::uint8_t((value & blueMask) >> shiftOf(blueMask));
        }
    }
    return shot;
}

// A word for sh, as it stands.
std::string quoted(const std::string& word) {
    std::string text = "'";
    // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// Creates the file as well as naming it, so the caller has to remove it. The suffix length counts
// the dot: 4 for "xwd".
std::string temporaryPath(const std::string& tag) {
    std::string pattern = "/tmp/embertrail-test-XXXXXX." + tag;
    const int fd = mkstemps(pattern.data(), int(tag.size() + 1));
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    close(fd);
    return pattern;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "(" << colour.r << ", " << colour.g << ", " << colour.b << ")";
}

Rgb Screenshot::at(int x, int y) const {
    // Not range-checked: x and y must lie inside the capture.
    const std::uint8_t* pixel = &rgb[(std::size_t(y) * width + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

int Screenshot::count(Rgb colour, int x0, int y0, int x1, int y1) const {
    int matches = 0;
    // The rectangle is clipped to the capture, so it may reach past the edges; an empty or
    // reversed one counts 0.
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            if (at(x, y) == colour) ++matches;
        }
    }
    return matches;
}

void Screenshot::savePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

XvfbSession::XvfbSession() : XvfbSession(std::vector<std::string>{}) {}

XvfbSession::XvfbSession(const std::vector<std::string>& launcher,
                         const std::string& screenSize) {
    for (const std::string& word : launcher) launcherWords += quoted(word) + " ";
    // Of a dozen servers started at the same moment (the program suites run side by side), one
    // or two now and then fail to compile their keymap and end at once: such a one is started
    // again.
    std::string number;
    // An empty number is the sign of a failed start: the server ended without writing one.
    for (int attempt = 0; attempt < 3 && number.empty(); ++attempt) {
        if (attempt > 0) {
            // Reaps the server of the failed attempt before serverPid is overwritten, or it would
            // stay a zombie.
            waitpid(serverPid, nullptr, 0);
            usleep(100000);
        }
        int displayPipe[2];
        if (pipe(displayPipe) != 0) throw std::runtime_error("pipe failed");
        // Built before the fork: the child only execs.
        std::string fd = std::to_string(displayPipe[1]);
        std::vector<std::string> command = launcher;
        const std::string screen = screenSize + "x24";
        for (const char* word : {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                                 "-nolisten", "tcp", "-noreset"}) {
            command.push_back(word);
        }
        std::vector<char*> arguments;
        // These pointers lead into command's own strings, so command must not change from here to
        // the exec.
        for (std::string& word : command) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        serverPid = fork();
        if (serverPid == 0) {
            close(displayPipe[0]);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 1);
            dup2(devNull, 2);
            execvp(arguments[0], arguments.data());
            // Reached when the exec fails. _exit skips the exit handlers and stream buffers the
            // child copied from the parent.
            _exit(127);
        }
        // The parent's copy of the write end has to go first; otherwise the read below would never
        // see the end of the pipe when the server dies.
        close(displayPipe[1]);
        // Xvfb writes the display number it took once it accepts connections.
        char c;
        while (read(displayPipe[0], &c, 1) == 1 && c != '\n') number += c;
        close(displayPipe[0]);
    }
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    displayName = ":" + number;
}

XvfbSession::~XvfbSession() {
    // A pid of -1 passed to kill would signal every process the user may signal.
    if (serverPid > 0) {
        kill(serverPid, SIGTERM);
        waitpid(serverPid, nullptr, 0);
    }
}

std::string XvfbSession::inside(const std::string& command) const {
    // The command is quoted into one word, so its pipes and redirections are handled by the shell
    // inside the launcher, not by the one outside.
    return launcherWords.empty() ? command : launcherWords + "sh -c " + quoted(command);
}

int XvfbSession::shell(const std::string& command) const {
    const std::string line = "DISPLAY=" + displayName + " " + inside(command);
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string XvfbSession::output(const std::string& command) const {
    // Exported, so that each command of a list or pipeline sees it. The exit status is dropped,
    // and a failed popen looks like no output.
    const std::string line = "DISPLAY=" + displayName + "; export DISPLAY; " + inside(command);
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, got);
    }
    pclose(pipe);
    return text;
}

Screenshot XvfbSession::capture() const {
    const std::string path = temporaryPath("xwd");
    shell("xwd -root -silent -out " + path);
    const std::string bytes = shellrun::slurp(path);
    // Removed before decoding, so that a decoding error, which throws, leaves no file behind.
    std::remove(path.c_str());
    return decodeXwd(bytes);
}

// Captures at least once, even with 0 seconds. The deadline is checked between captures, so a slow
// one can overrun it.
bool XvfbSession::waitForPixel(int x, int y, Rgb colour, double seconds) const {
    const auto deadline = deadlineAfter(seconds);
    do {
        if (capture().at(x, y) == colour) return true;
        pause();
    } while (Clock::now() < deadline);
    return false;
}

Screenshot XvfbSession::captureUntil(const std::function<bool(const Screenshot&)>& done,
                                     double seconds) const {
    const auto deadline = deadlineAfter(seconds);
    // On a timeout the returned capture is one that done refused, so the caller has to check it
    // again.
    Screenshot shot = capture();
    while (!done(shot) && Clock::now() < deadline) shot = capture();
    return shot;
}

ProgramRun::ProgramRun(const XvfbSession& session, const std::string& program,
                       const std::string& outputTo)
    : ProgramRun(session, std::vector<std::string>{program}, outputTo) {}

ProgramRun::ProgramRun(const XvfbSession& session, const std::vector<std::string>& command,
                       const std::string& outputTo)
    : ProgramRun(session, command, [&outputTo] {
          ProgramStreams streams;
          streams.outputTo = outputTo;
          return streams;
      }()) {}

ProgramRun::ProgramRun(const XvfbSession& session, const std::vector<std::string>& command,
                       const ProgramStreams& streams)
    : outputPath(temporaryPath("out")), errorPath(temporaryPath("err")) {
    // Built before the fork: the child only execs.
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // Called in the child because opening a named pipe for writing blocks until it has a reader,
    // which the parent must stay free to become. A path given by the caller is not created.
    const auto openStream = [](const std::string& to, const std::string& collected) {
        return to.empty() ? open(collected.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                          : open(to.c_str(), O_WRONLY);
    };
    childPid = fork();
    if (childPid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = openStream(streams.outputTo, outputPath);
        const int err = openStream(streams.errorTo, errorPath);
        dup2(in, 0);
        dup2(out, 1);
        // Sharing one open file means sharing its offset, so the two streams interleave instead of
        // overwriting each other.
        dup2(streams.errorToOutput ? out : err, 2);
        for (const int opened : {in, out, err}) {
            if (opened > 2) close(opened);
        }
        if (streams.extraOpen > 0) {
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            // Raises the soft limit with 64 to spare and never lowers it: 1000 extra descriptors
            // turn 1024 into 1064, while 10 leave it at 1024.
            files.rlim_cur = std::max<rlim_t>(files.rlim_cur, rlim_t(streams.extraOpen) + 64);
            setrlimit(RLIMIT_NOFILE, &files);
            for (int i = 0; i < streams.extraOpen; ++i) open("/dev/null", O_RDONLY);
        }
        // Closed after the extra descriptors are opened, since open takes the lowest free number
        // and would fill 1 or 2 again.
        if (streams.outputClosed) close(1);
        if (streams.errorClosed) close(2);
        setenv("DISPLAY", session.display().c_str(), 1);
        // No PATH search: command[0] must be a path. If it cannot be run, the exit status is 127.
        execv(arguments[0], arguments.data());
        _exit(127);
    }
}

ProgramRun::~ProgramRun() {
    // running() reaps a program that has already ended, so the kill cannot hit another process
    // that was given the same pid.
    if (running()) {
        kill(childPid, SIGKILL);
        waitpid(childPid, nullptr, 0);
    }
    std::remove(outputPath.c_str());
    std::remove(errorPath.c_str());
}

std::string ProgramRun::standardOutput() const { return shellrun::slurp(outputPath); }

std::string ProgramRun::standardError() const { return shellrun::slurp(errorPath); }

// Goes on polling until the deadline even if the program has ended, and sees just what is
// collected, not output sent to outputTo.
bool ProgramRun::waitForOutput(const std::string& text, double seconds) const {
    const auto deadline = deadlineAfter(seconds);
    do {
        if (standardOutput().find(text) != std::string::npos) return true;
        pause();
    } while (Clock::now() < deadline);
    return false;
}

bool ProgramRun::running() {
    // A child can be reaped once, so its status is kept and later calls answer from it.
    if (exitStatus) return false;
    int status = 0;
    if (waitpid(childPid, &status, WNOHANG) != childPid) return true;
    // A program ended by SIGKILL, signal 9, gives 137.
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::optional<int> ProgramRun::waitForExit(double seconds) {
    const auto deadline = deadlineAfter(seconds);
    // The program is checked before the clock, so one that has already ended gives its status even
    // with 0 seconds.
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        pause();
    }
    return exitStatus;
}

}  // namespace xsession
