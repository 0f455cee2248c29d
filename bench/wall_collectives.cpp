// Run under mpirun, one rank a screen: what a wall's frame costs in MPI's collectives alone,
// timed on rank 0 over many frames. Two broadcasts of 100 bytes and a barrier, as a frame's
// input and its swap take; then the whole of what embertrail-wall does each frame: the gather
// of every screen's pointer words (their counts, then the words), the broadcast of the frame's
// size and bytes, and the barrier.
#include <mpi.h>

#include <cstdint>
#include <vector>

#include "summary.h"

namespace {

const int frames = 5000;

template <typename Frame>
double secondsPerFrame(Frame frame) {
    for (int i = 0; i < 100; ++i) frame();
    MPI_Barrier(MPI_COMM_WORLD);
    const double start = MPI_Wtime();
    for (int i = 0; i < frames; ++i) frame();
    return (MPI_Wtime() - start) / frames;
}

}  // namespace

int main() {
    MPI_Init(nullptr, nullptr);
    int rank = 0;
    int ranks = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);

    std::vector<char> bytes(100);
    const double plain = secondsPerFrame([&] {
        MPI_Bcast(bytes.data(), int(bytes.size()), MPI_CHAR, 0, MPI_COMM_WORLD);
        MPI_Bcast(bytes.data(), int(bytes.size()), MPI_CHAR, 0, MPI_COMM_WORLD);
        MPI_Barrier(MPI_COMM_WORLD);
    });

    // A drag on each screen: its Escape word, its count and one event of four words.
    const std::vector<std::int32_t> mine{0, 1, 2, 100, 100, 0};
    std::vector<int> counts(static_cast<std::size_t>(ranks));
    std::vector<int> offsets(static_cast<std::size_t>(ranks));
    std::vector<std::int32_t> all(mine.size() * std::size_t(ranks));
    const double wall = secondsPerFrame([&] {
        const int count = int(mine.size());
        MPI_Gather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
        for (int i = 0; i < ranks; ++i) offsets[std::size_t(i)] = i * count;
        MPI_Gatherv(mine.data(), count, MPI_INT32_T, all.data(), counts.data(), offsets.data(),
                    MPI_INT32_T, 0, MPI_COMM_WORLD);
        int size = int(bytes.size());
        MPI_Bcast(&size, 1, MPI_INT, 0, MPI_COMM_WORLD);
        MPI_Bcast(bytes.data(), size, MPI_CHAR, 0, MPI_COMM_WORLD);
        MPI_Barrier(MPI_COMM_WORLD);
    });

    if (rank == 0) {
        benchsummary::row("wall: 2 broadcasts of 100 B + barrier", benchsummary::duration(plain),
                          "-", "-", "report", "-");
        benchsummary::row("wall: a frame's gather, broadcasts, barrier",
                          benchsummary::duration(wall), "-", "-", "report", "-");
    }
    MPI_Finalize();
}
