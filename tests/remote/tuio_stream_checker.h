// A TUIO 1.1 client of our own, strict about the stream: to check what embertrail-remote sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tuio {

struct CursorState {
    float x = 0;
    float y = 0;
    float velocityX = 0;
    float velocityY = 0;
    float acceleration = 0;
};

//! One bundle as the client read it.
struct Frame {
    std::int32_t fseq = 0;
    std::string source;
    std::vector<std::int32_t> alive;
    std::map<std::int32_t, CursorState> sets;
};

//! Reads "/tuio/2Dcur" bundles one datagram at a time and notes every breach of TUIO 1.1.
class StreamChecker {
public:
    //! Takes one datagram as it came off the socket.
    void take(const char* data, std::size_t size);

    //! What is wrong with the stream so far, one line per breach; empty for a well-formed one.
    const std::vector<std::string>& problems() const { return breaches; }
    //! Every well-formed frame, in arrival order.
    const std::vector<Frame>& frames() const { return taken; }
    //! The cursors alive after the last frame, with their last state.
    const std::map<std::int32_t, CursorState>& liveCursors() const { return live; }
    //! Every cursor id that was ever alive, in order of appearance.
    const std::vector<std::int32_t>& sessions() const { return seen; }

private:
    void breach(const std::string& what);

    std::size_t datagrams = 0;
    std::vector<std::string> breaches;
    std::vector<Frame> taken;
    std::map<std::int32_t, CursorState> live;
    std::vector<std::int32_t> seen;
};

}  // namespace tuio
