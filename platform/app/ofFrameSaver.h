#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ofAppBaseWindow.h"

//! Saves every frame shown as a PNG picture, DIR/frame-000001.png on, named by the frame's
//! number, on a thread of its own. Live, a frame never waits for it: one the writer cannot take
//! yet is skipped, its number left out, and counted. Asked to wait (a replay), every frame is
//! saved.
class ofFrameSaver {
public:
    //! Saves into folder; nothing, with the reason said on the error stream, when folder is not
    //! a folder that can be written. Main thread.
    static std::unique_ptr<ofFrameSaver> open(const std::string& folder, bool waitForWriter);
    //! Stops the writing thread, after the pictures it holds. Main thread.
    ~ofFrameSaver();
    ofFrameSaver(const ofFrameSaver&) = delete;
    ofFrameSaver& operator=(const ofFrameSaver&) = delete;

    //! Reads frame frame's pixels, width × height, back from window before its swap and hands
    //! them to the writing thread. Main thread.
    void save(int frame, int width, int height, ofAppBaseWindow& window);
    //! The same with the pixels at hand, width × height 8-bit RGB, bottom row first (a wall's
    //! picture, put together from its screens'). Main thread.
    void save(int frame, int width, int height, const std::vector<unsigned char>& rgb);
    //! Writes the pictures left, stops the thread and says how many frames were not saved.
    //! Main thread.
    void finish();

private:
    ofFrameSaver(std::string folder, bool waitForWriter);
    //! Hands the writing thread a picture that read fills, when it can take one. Main thread.
    void saveRead(int frame, int width, int height,
                  const std::function<bool(unsigned char*)>& read);
    //! Writes pictures until stopped. The writing thread.
    void writeUntilStopped();

    struct Picture {
        int frame = 0;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;
    };

    std::string folder;
    bool waitForWriter;
    std::mutex mutex;
    std::condition_variable changed;
    // Under the mutex: pictures read and not yet written, buffers free for the next, whether
    // to stop, and the frames not saved.
    std::vector<Picture> toWrite;
    std::vector<Picture> free;
    bool stopping = false;
    std::size_t skipped = 0;
    bool failureSaid = false;
    bool finished = false;
    std::thread writer;
};
