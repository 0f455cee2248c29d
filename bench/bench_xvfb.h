#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

// A private X server for the benchmarks that need a screen, so that they never draw on the
// user's display and never share one with a test run.
class BenchXvfb {
public:
    //! Starts Xvfb at 1024 × 768 × 24 on a display number it picks; throws when it cannot.
    BenchXvfb() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) throw std::runtime_error("pipe failed");
        pid = fork();
        if (pid == 0) {
            close(numberPipe[0]);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            const std::string fd = std::to_string(numberPipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numberPipe[1]);
        // Xvfb writes the display number once it accepts connections.
        std::string number;
        char c;
        while (read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
        close(numberPipe[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        name = ":" + number;
    }
    ~BenchXvfb() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    BenchXvfb(const BenchXvfb&) = delete;
    BenchXvfb& operator=(const BenchXvfb&) = delete;

    //! The DISPLAY value, ":N".
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};
