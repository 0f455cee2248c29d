/*
 * Sets up this process's environment so that a program started with it preloads EMBERTRAIL_PROBE,
 * and reads back what turns up in a temporary directory and a mapped frame counter. Both exist
 * only when framesAndReports is asked for; otherwise frames gives 0 and reports are empty. The
 * variables are process-wide, so a program to be probed must start after construction and before
 * restoreEnvironment, which the destructor also calls.
 */
#include "probe.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace xsession {

std::int64_t nowNanoseconds() {
    // The monotonic clock does not jump when the wall time is set, so differences are sound; 2 s
    // and 5 ns give 2000000005.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

Probe::Probe(ProbeAsks asks) {
    if (asks.framesAndReports) {
        char name[] = "/tmp/embertrail-probe-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("cannot make the probe's directory");
        directory = name;
        // The program maps the same file, so the count is read while it runs.
        const int fd = open((directory + "/frames").c_str(), O_RDWR | O_CREAT, 0600);
        void* shared = MAP_FAILED;
        // A new file is empty, and touching a mapping beyond its end raises SIGBUS. Extending it
        // also fills it with zeros, so the count starts at 0.
        if (fd >= 0 && ftruncate(fd, sizeof(std::uint64_t)) == 0) {
            shared =
                mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        // The mapping stays valid without the descriptor.
        if (fd >= 0) close(fd);
        if (shared == MAP_FAILED) throw std::runtime_error("cannot map the frame counter");
        counter = static_cast<std::atomic<std::uint64_t>*>(shared);
        setenv("EMBERTRAIL_PROBE_DIR", directory.c_str(), 1);
        if (asks.holdKeys) setenv("EMBERTRAIL_PROBE_HOLD_KEYS", "1", 1);
    }
    if (asks.swapFd >= 0) setenv("EMBERTRAIL_SWAP_FD", std::to_string(asks.swapFd).c_str(), 1);
    const char* preloaded = std::getenv("LD_PRELOAD");
    previousPreload = preloaded ? preloaded : "";
    // The probe goes ahead of libraries already preloaded, so its symbols are found first.
    const std::string preload =
        std::string(EMBERTRAIL_PROBE) + (previousPreload.empty() ? "" : " " + previousPreload);
    setenv("LD_PRELOAD", preload.c_str(), 1);
}

Probe::~Probe() {
    if (counter != nullptr) munmap(counter, sizeof(std::uint64_t));
    restoreEnvironment();
    if (!directory.empty()) std::filesystem::remove_all(directory);
}

void Probe::restoreEnvironment() {
    if (previousPreload.empty()) {
        unsetenv("LD_PRELOAD");
    } else {
        setenv("LD_PRELOAD", previousPreload.c_str(), 1);
    }
    unsetenv("EMBERTRAIL_PROBE_DIR");
    unsetenv("EMBERTRAIL_PROBE_HOLD_KEYS");
    unsetenv("EMBERTRAIL_SWAP_FD");
}

std::uint64_t Probe::frames() const {
    // Relaxed is enough because the count is read by itself and orders no other data.
    return counter == nullptr ? 0 : counter->load(std::memory_order_relaxed);
}

std::vector<std::string> Probe::report(const std::string& which) const {
    std::vector<std::string> lines;
    if (directory.empty()) return lines;
    // A file that does not exist reads as no lines, the same as an empty one.
    std::ifstream in(directory + "/" + which);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Probe::keyHeld() const {
    return !directory.empty() && std::filesystem::exists(directory + "/key-held");
}

void Probe::releaseKey() const { std::ofstream(directory + "/key-release").put('\n'); }

}  // namespace xsession
