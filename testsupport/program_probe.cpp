// Preloaded into the real program by the tests and the benchmarks, which cannot see inside it
// otherwise. Its environment says what to record, and without either variable it does nothing:
// - EMBERTRAIL_PROBE_DIR: counts the frames it completes at each buffer swap in a file there,
//   writes down what is open at start and what is still open at the very end of its exit path,
//   and the bits of the frame buffer the first frame was drawn into; with
//   EMBERTRAIL_PROBE_HOLD_KEYS set as well, it holds the main thread at every key press it takes
//   from the window system, before the program sees the press, until the test lets it go;
// - EMBERTRAIL_SWAP_FD: after every buffer swap writes the monotonic time in nanoseconds, as
//   an int64, to that descriptor, which tells when the first frame was drawn and how long
//   frames take.
//
// Plain C calls and fixed buffers only: in the sanitizer build this runs before the sanitizer
// runtime has started, and must leave nothing on the heap for its leak check to find.
#include <GL/gl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<std::uint64_t>* frames = nullptr;
int swapFd = -1;
char directory[512];
bool holdKeys = false;

void pathIn(char* path, std::size_t size, const char* name) {
    std::snprintf(path, size, "%s/%s", directory, name);
}

void copyLines(std::FILE* out, const char* prefix, const char* path, bool skipFirst) {
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) return;
    char line[512];
    bool first = true;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (!(first && skipFirst)) std::fprintf(out, "%s%s", prefix, line);
        first = false;
    }
    std::fclose(in);
}

// One line per descriptor ("fd N TARGET"), per thread ("thread NAME") and per UDP socket of
// the network namespace ("udp " and its /proc line, whose tenth field is the inode), so that
// a descriptor can be told to be one.
void writeOpenThings(const char* name) {
    char path[600];
    pathIn(path, sizeof path, name);
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (dirent* entry = readdir(fds)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            char link[300];
            char target[256] = "";
            std::snprintf(link, sizeof link, "/proc/self/fd/%s", entry->d_name);
            const ssize_t length = readlink(link, target, sizeof target - 1);
            if (length > 0) target[length] = '\0';
            std::fprintf(out, "fd %s %s\n", entry->d_name, target);
        }
        closedir(fds);
    }
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            char comm[300];
            std::snprintf(comm, sizeof comm, "/proc/self/task/%s/comm", entry->d_name);
            copyLines(out, "thread ", comm, false);
        }
        closedir(tasks);
    }
    copyLines(out, "udp ", "/proc/self/net/udp", true);
    std::fclose(out);
}

bool receiveThreadListed() {
    bool listed = false;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            char path[300];
            char name[64] = "";
            std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
            if (std::FILE* comm = std::fopen(path, "r")) {
                if (std::fgets(name, sizeof name, comm) == nullptr) name[0] = '\0';
                std::fclose(comm);
            }
            if (std::strcmp(name, "osc-receive\n") == 0) listed = true;
        }
        closedir(tasks);
    }
    return listed;
}

// Registered before the program's own exit handler, so it runs after that handler. A joined
// thread leaves the task list a moment after its join returns: a second is given for that.
void writeExitReport() {
    for (int waited = 0; waited < 1000 && receiveThreadListed(); ++waited) usleep(1000);
    writeOpenThings("exit-report");
}

__attribute__((constructor)) void startProbe() {
    // The helpers a test runs meanwhile (xdotool, a shell) may inherit the preload too.
    if (std::strcmp(program_invocation_short_name, "embertrail") != 0) return;
    if (const char* fd = std::getenv("EMBERTRAIL_SWAP_FD")) swapFd = std::atoi(fd);
    const char* dir = std::getenv("EMBERTRAIL_PROBE_DIR");
    if (dir == nullptr || std::strlen(dir) >= sizeof directory) return;
    std::strcpy(directory, dir);
    holdKeys = std::getenv("EMBERTRAIL_PROBE_HOLD_KEYS") != nullptr;
    writeOpenThings("start-report");
    char path[600];
    pathIn(path, sizeof path, "frames");
    const int fd = open(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(std::uint64_t)) == 0) {
        void* shared =
            mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED) frames = static_cast<std::atomic<std::uint64_t>*>(shared);
    }
    close(fd);
    std::atexit(writeExitReport);
}

// Says "key-held" and waits for "key-release", which it takes away again for the next press.
void holdUntilReleased() {
    char held[600];
    char release[600];
    pathIn(held, sizeof held, "key-held");
    pathIn(release, sizeof release, "key-release");
    const int fd = open(held, O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) close(fd);
    while (access(release, F_OK) != 0) usleep(1000);
    unlink(release);
    unlink(held);
}

// "alpha N", "depth N" and "double N" (1 or 0): the bits of the context's frame buffer, which the
// display mode asked for.
void writeFrameBufferBits() {
    using GetIntegers = void (*)(GLenum, GLint*);
    const GetIntegers getIntegers =
        reinterpret_cast<GetIntegers>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
    if (getIntegers == nullptr) return;
    GLint alpha = -1;
    GLint depth = -1;
    GLint doubleBuffered = -1;
    getIntegers(GL_ALPHA_BITS, &alpha);
    getIntegers(GL_DEPTH_BITS, &depth);
    getIntegers(GL_DOUBLEBUFFER, &doubleBuffered);
    char path[600];
    pathIn(path, sizeof path, "frame-buffer");
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    std::fprintf(out, "alpha %d\ndepth %d\ndouble %d\n", alpha, depth, doubleBuffered);
    std::fclose(out);
}

}  // namespace

// The window system's next event: the main thread takes every event here, between the frames.
extern "C" int XNextEvent(void* display, void* event) {
    using Next = int (*)(void*, void*);
    static const Next realNext = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "XNextEvent"));
    const int result = realNext(display, event);
    // An XEvent begins with its type; KeyPress is 2.
    const int keyPress = 2;
    if (holdKeys && *static_cast<const int*>(event) == keyPress) holdUntilReleased();
    return result;
}

extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    using Swap = void (*)(void*, unsigned long);
    static const Swap realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    realSwap(display, drawable);
    if (frames != nullptr && frames->fetch_add(1, std::memory_order_relaxed) == 0) {
        writeFrameBufferBits();
    }
    if (swapFd < 0) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t nanoseconds = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // The descriptor does not block: a reader that falls behind costs swap times, not frames.
    const ssize_t written = write(swapFd, &nanoseconds, sizeof nanoseconds);
    (void)written;
}
