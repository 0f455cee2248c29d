// A wall of screens over Open MPI, one rank a screen. MPI's collectives are the whole protocol:
// a broadcast of what screen 0 decides, a gather of what every screen has, and a barrier before
// each swap.
#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ofReporter.h"
#include "ofScreenWall.h"
#include "ofStandardOutput.h"

namespace {

// Mesa draws into no larger a viewport (its GL_MAX_VIEWPORT_DIMS), and each tile draws through
// the wall's whole viewport.
constexpr int largestWallSide = 16384;

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

class ofMpiWall : public ofScreenWall {
public:
    ofMpiWall(int columns, int rows, int rank)
        : place{columns, rows, rank % columns, rank / columns}, rank(rank) {}

    const ofWallTile& tile() const override { return place; }

    void agreeOnSize(int w, int h) override {
        const int screens = place.columns * place.rows;
        std::vector<int> sizes(std::size_t(screens) * 2);
        const int mine[2] = {w, h};
        MPI_Allgather(mine, 2, MPI_INT, sizes.data(), 2, MPI_INT, MPI_COMM_WORLD);
        for (int screen = 1; screen < screens; ++screen) {
            const int otherW = sizes[std::size_t(screen) * 2];
            const int otherH = sizes[std::size_t(screen) * 2 + 1];
            if (otherW != sizes[0] || otherH != sizes[1]) {
                endAll(ofGetProgramName() +
                       ": the screens of a wall must be of one size, and screen " +
                       std::to_string(screen) + " is " + sizeText(otherW, otherH) +
                       " where screen 0 is " + sizeText(sizes[0], sizes[1]));
            }
        }
        if (w * place.columns > largestWallSide || h * place.rows > largestWallSide) {
            endAll(ofGetProgramName() + ": a wall of " +
                   sizeText(w * place.columns, h * place.rows) + " is larger than the " +
                   std::to_string(largestWallSide) + " pixels a side that it can be drawn in");
        }
    }

    std::uint32_t shareSeed(std::uint32_t seed) override {
        MPI_Bcast(&seed, 1, MPI_UINT32_T, 0, MPI_COMM_WORLD);
        return seed;
    }

    void shareBytes(std::vector<char>* bytes) override {
        // A frame's input stays far below 2 GiB: a recording's packets stop at 64 MiB.
        int size = int(bytes->size());
        MPI_Bcast(&size, 1, MPI_INT, 0, MPI_COMM_WORLD);
        bytes->resize(std::size_t(size));
        MPI_Bcast(bytes->data(), size, MPI_CHAR, 0, MPI_COMM_WORLD);
    }

    void gatherWords(const std::vector<std::int32_t>& mine,
                     std::vector<std::int32_t>* all) override {
        const int screens = place.columns * place.rows;
        const int count = int(mine.size());
        counts.assign(std::size_t(screens), 0);
        MPI_Gather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
        all->clear();
        if (rank == 0) {
            offsets.assign(std::size_t(screens), 0);
            int total = 0;
            for (int screen = 0; screen < screens; ++screen) {
                offsets[std::size_t(screen)] = total;
                total += counts[std::size_t(screen)];
            }
            all->resize(std::size_t(total));
        }
        MPI_Gatherv(mine.data(), count, MPI_INT32_T, all->data(), counts.data(), offsets.data(),
                    MPI_INT32_T, 0, MPI_COMM_WORLD);
    }

    void gatherPictures(const std::vector<unsigned char>& mine, int tileWidth, int tileHeight,
                        std::vector<unsigned char>* wall) override {
        const int screens = place.columns * place.rows;
        const std::size_t tileBytes = std::size_t(tileWidth) * std::size_t(tileHeight) * 3;
        if (rank == 0) tiles.resize(tileBytes * std::size_t(screens));
        MPI_Gather(mine.data(), int(tileBytes), MPI_UNSIGNED_CHAR, tiles.data(), int(tileBytes),
                   MPI_UNSIGNED_CHAR, 0, MPI_COMM_WORLD);
        if (rank != 0) return;
        const std::size_t rowBytes = std::size_t(tileWidth) * 3;
        const std::size_t wallRowBytes = rowBytes * std::size_t(place.columns);
        wall->resize(wallRowBytes * std::size_t(tileHeight) * std::size_t(place.rows));
        for (int screen = 0; screen < screens; ++screen) {
            const int column = screen % place.columns;
            // Rows count from the bottom, tiles from the top.
            const int rowsBelow = (place.rows - 1 - screen / place.columns) * tileHeight;
            const unsigned char* from = tiles.data() + tileBytes * std::size_t(screen);
            for (int y = 0; y < tileHeight; ++y) {
                std::memcpy(wall->data() + wallRowBytes * std::size_t(rowsBelow + y) +
                                rowBytes * std::size_t(column),
                            from + rowBytes * std::size_t(y), rowBytes);
            }
        }
    }

    void drawn() override { MPI_Barrier(MPI_COMM_WORLD); }

    void endTogether() override { together = true; }

    //! Run by the C library at the process's exit. Main thread.
    void leave() {
        if (together) {
            MPI_Finalize();
            return;
        }
        // A screen that ends on its own (its X server gone, a failure) would leave the others
        // waiting for it in the next frame: the wall ends with it.
        ofWriteLine(ofStandardStream::error, ofGetProgramName() + ": screen " +
                                                 std::to_string(rank) +
                                                 " of the wall ended alone; the wall ends with it");
        ofReportWhatIsLeft();
        MPI_Abort(MPI_COMM_WORLD, 1);
    }

private:
    [[noreturn]] void endAll(const std::string& reason) {
        ofWriteLine(ofStandardStream::error, reason);
        together = true;
        std::exit(2);
    }

    ofWallTile place;
    int rank;
    bool together = false;
    // Kept from frame to frame.
    std::vector<int> counts;
    std::vector<int> offsets;
    std::vector<unsigned char> tiles;
};

// The C library's exit handlers take no argument: the wall they leave. Never destroyed, as
// the handler runs after the destructors of statics made later.
ofMpiWall* joinedWall = nullptr;

void leaveWall() {
    if (joinedWall != nullptr) joinedWall->leave();
}

}  // namespace

ofScreenWall& ofJoinWall(int columns, int rows) {
    MPI_Init(nullptr, nullptr);
    int rank = 0;
    int ranks = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    if (ranks != columns * rows) {
        ofWriteLine(ofStandardStream::error,
                    ofGetProgramName() + ": --wall " + sizeText(columns, rows) + " needs " +
                        std::to_string(columns * rows) + " screens, one a process, and mpirun " +
                        "started " + std::to_string(ranks));
        MPI_Finalize();
        std::exit(2);
    }
    // Screen 0 writes the wall's lines: the start-up line and the echo, once.
    if (rank != 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            dup2(nowhere, 1);
            close(nowhere);
        }
    }
    joinedWall = new ofMpiWall(columns, rows, rank);
    // Registered before the runner's own handler, so run after it: the app is gone by then.
    std::atexit(leaveWall);
    return *joinedWall;
}
