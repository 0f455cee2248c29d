/*
 * Turns frame pixels into numbered PNG files on a second thread, passing a fixed pool of buffers
 * round between two lists. The main thread takes a buffer from free, fills it and queues it in
 * toWrite; the writer encodes it and puts it back in free. One mutex guards both lists and the
 * skip count, and is let go during the slow work of reading pixels and writing files. One
 * condition variable serves both directions, so every change of a list or of stopping notifies
 * all.
 */
#include "ofFrameSaver.h"

#include <png.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "ofReporter.h"
#include "ofStandardOutput.h"

namespace {
// Two pictures in hand: one being written while the next frame is read. More would only
// delay the skipping of a writer that cannot keep up, in memory.
const std::size_t picturesInFlight = 2;

// frame-%06d.png, as ffmpeg's -i reads a numbered series.
std::string pictureName(const std::string& folder, int frame) {
    // Frame 42 gives 000042. The length test keeps the unsigned 6 - size from wrapping: frame
    // 1234567 keeps its seven digits.
    std::string number = std::to_string(frame);
    if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
    return folder + "/frame-" + number + ".png";
}
}  // namespace

std::unique_ptr<ofFrameSaver> ofFrameSaver::open(const std::string& folder, bool waitForWriter) {
    struct stat status {};
    const char* reason = nullptr;
    // Creating a file in a folder takes both write and search permission, hence W_OK with X_OK.
    if (stat(folder.c_str(), &status) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISDIR(status.st_mode)) {
        reason = "not a folder";
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = std::strerror(errno);
    }
    if (reason != nullptr) {
        ofWriteLine(ofStandardStream::error, ofGetProgramName() + ": " + folder +
                                                 ": frames cannot be saved there: " + reason);
        return nullptr;
    }
    return std::unique_ptr<ofFrameSaver>(new ofFrameSaver(folder, waitForWriter));
}

ofFrameSaver::ofFrameSaver(std::string folder, bool waitForWriter)
    : folder(std::move(folder)), waitForWriter(waitForWriter), free(picturesInFlight) {
    // Started last, once the pool is filled, since the new thread uses the members at once.
    writer = std::thread(&ofFrameSaver::writeUntilStopped, this);
}

ofFrameSaver::~ofFrameSaver() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    // After finish() the thread is already joined and no longer joinable.
    if (writer.joinable()) writer.join();
}

void ofFrameSaver::save(int frame, int width, int height, ofAppBaseWindow& window) {
    saveRead(frame, width, height,
             [&](unsigned char* rgb) { return window.readPixels(width, height, rgb); });
}

void ofFrameSaver::save(int frame, int width, int height, const std::vector<unsigned char>& rgb) {
    saveRead(frame, width, height, [&](unsigned char* to) {
        // A picture of another size is refused before the copy, and counts as skipped.
        if (rgb.size() != std::size_t(width) * std::size_t(height) * 3) return false;
        std::copy(rgb.begin(), rgb.end(), to);
        return true;
    });
}

void ofFrameSaver::saveRead(int frame, int width, int height,
                            const std::function<bool(unsigned char*)>& read) {
    Picture picture;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Ends even when writing fails, because the writer gives its buffer back either way.
        if (waitForWriter) changed.wait(lock, [this] { return !free.empty(); });
        if (free.empty()) {
            ++skipped;
            return;
        }
        picture = std::move(free.back());
        free.pop_back();
    }
    picture.frame = frame;
    picture.width = width;
    picture.height = height;
    // A returned buffer keeps its memory, so frames of one size allocate only at first; 640 × 480
    // takes 921600 bytes.
    picture.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    const bool wasRead = read(picture.rgb.data());
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (wasRead) {
            toWrite.push_back(std::move(picture));
        } else {
            ++skipped;
            // Without this each failed read would shrink the pool, until no frame could be taken.
            free.push_back(std::move(picture));
        }
    }
    changed.notify_all();
}

void ofFrameSaver::finish() {
    if (finished) return;
    finished = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (writer.joinable()) writer.join();
    // Read without the mutex: the writer, the other thread that counts, has been joined.
    if (skipped > 0) {
        ofWriteLine(ofStandardStream::error, ofGetProgramName() + ": " + folder + ": " +
                                                 std::to_string(skipped) +
                                                 " frames were not saved");
    }
}

void ofFrameSaver::writeUntilStopped() {
    pthread_setname_np(pthread_self(), "frame-write");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !toWrite.empty(); });
        // Stopping alone does not end the loop; the queue is emptied first.
        if (toWrite.empty()) return;
        Picture picture = std::move(toWrite.front());
        toWrite.erase(toWrite.begin());
        lock.unlock();

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(picture.width);
        image.height = png_uint_32(picture.height);
        image.format = PNG_FORMAT_RGB;
        // Quicker to write at a little more size: a replay waits for every picture.
        image.flags = PNG_IMAGE_FLAG_FAST;
        // OpenGL reads rows bottom-up; a negative stride writes them top-down.
        const png_int_32 stride = -png_int_32(picture.width * 3);
        const std::string name = pictureName(folder, picture.frame);
        // The pointer stays at the buffer's start even with a negative stride; libpng finds the
        // last row itself.
        const bool written = png_image_write_to_file(&image, name.c_str(), 0, picture.rgb.data(),
                                                     stride, nullptr) != 0;
        const std::string failure = written ? "" : image.message;
        png_image_free(&image);

        lock.lock();
        if (!written) {
            // A picture cut short by a full disk is no picture.
            std::remove(name.c_str());
            ++skipped;
            // Only the first failure is reported, as a full disk would repeat it every frame;
            // later ones are just counted. The mutex is released meanwhile, so a slow error stream
            // does not hold up saveRead.
            if (!failureSaid) {
                failureSaid = true;
                lock.unlock();
                ofWriteLine(ofStandardStream::error,
                            ofGetProgramName() + ": " + name + ": not saved: " + failure);
                lock.lock();
            }
        }
        free.push_back(std::move(picture));
        changed.notify_all();
    }
}
