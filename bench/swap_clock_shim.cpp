// Preloaded into the real program by latency_bench: after every buffer swap it writes the
// monotonic time in nanoseconds to the descriptor named by EMBERTRAIL_SWAP_FD, which tells
// when the first frame was drawn and how long frames take, without touching the program.
#include <GL/glx.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const int fd = [] {
        const char* value = std::getenv("EMBERTRAIL_SWAP_FD");
        return value == nullptr ? -1 : std::atoi(value);
    }();
    real(display, drawable);
    if (fd < 0) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t nanoseconds = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // The descriptor does not block: a reader that falls behind costs swap times, not frames.
    const ssize_t written = write(fd, &nanoseconds, sizeof nanoseconds);
    (void)written;
}
