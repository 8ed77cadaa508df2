// Counting sort of the live particles by cell, one thread per run of particles, particle or cell: the count
// with each particle's rank in its cell, the exclusive scan of the counts, the scatter of indices to their
// slots and the order by index within each cell.
#include "solver/transfer/particle_sort.h"

#include "solver/core/device_memory.h"
#include "solver/core/face_sampling.cuh"
#include "solver/core/launch_shape.h"
#include "solver/transfer/particle_sort.cuh"
#include "solver/transfer/transfer.h"

#include <limits>

namespace FluidCuda {

// A thread's Run particles (solver/core/launch_shape.h), cell by cell. The pool lies in cell order since the
// last substep's sort, so in runs they come in runs of one cell, each taking its ranks with one atomic. The
// cell each particle is in is kept for the scatter, which then reads neither positions nor the grid.
template <int Run>
__global__ void kRankInCell(const float4* position, int live, GridP grid, std::int32_t* cellCount,
                            std::int32_t* rank, std::int32_t* cellOf) {
    const long long first = threadIndex() * Run;
    if (first >= live) return;
    const int count = static_cast<int>(runEnd(first, live, Run) - first);
    std::int32_t cell[Run];
    for (int i = 0; i < count; ++i) {
        const float4 p = position[first + i];
        cell[i] = static_cast<std::int32_t>(clampedCellOf(grid, make_float3(p.x, p.y, p.z)));
        cellOf[first + i] = cell[i];
    }
    int runStart = 0;
    for (int i = 1; i <= count; ++i) {
        if (i < count && cell[i] == cell[runStart]) continue;
        const std::int32_t base = atomicAdd(&cellCount[cell[runStart]], i - runStart);
        for (int r = runStart; r < i; ++r)
            rank[first + r] = base + (r - runStart);
        runStart = i;
    }
}

__global__ void kScatterByCell(int live, const std::int32_t* cellStart, const std::int32_t* cellOf,
                               const std::int32_t* rank, std::int32_t* order) {
    const long long t = threadIndex();
    if (t < live) order[cellStart[cellOf[t]] + rank[t]] = static_cast<std::int32_t>(t);
}

// The ranks came from atomics in whatever order threads ran: ordering by index makes the slots of a cell,
// and every sum taken over them, the same on every run.
__global__ void kOrderWithinCells(const std::int32_t* cellStart, long long cells, std::int32_t* order) {
    const long long t = threadIndex();
    if (t < cells) sortIndices(order + cellStart[t], order + cellStart[t + 1]);
}

void freeParticleSort(ParticleSort& sort) {
    for (std::int32_t** array : {&sort.cellStart, &sort.order, &sort.rank, &sort.cell, &sort.scanScratch})
        deviceFree(*array);
    sort.cells = 0;
    sort.slots = 0;
}

bool particleSortReady(ParticleSort& sort, long long cells, int capacity) {
    if (sort.cells == cells && sort.slots >= capacity && sort.cellStart && sort.order && sort.rank &&
        sort.cell && sort.scanScratch)
        return true;
    freeParticleSort(sort);
    // The sort keeps each particle's cell as a 32-bit index; a larger grid splats without it.
    if (cells > std::numeric_limits<std::int32_t>::max()) return false;
    // At least one scratch value, so that a made sort always has all its arrays.
    const bool made = deviceAlloc(sort.cellStart, cells + 1) == cudaSuccess &&
                      deviceAlloc(sort.order, capacity) == cudaSuccess &&
                      deviceAlloc(sort.rank, capacity) == cudaSuccess &&
                      deviceAlloc(sort.cell, capacity) == cudaSuccess &&
                      deviceAlloc(sort.scanScratch, scanScratchCount(cells) + 1) == cudaSuccess;
    if (!made) {
        freeParticleSort(sort);
        cudaGetLastError();
        return false;
    }
    sort.cells = cells;
    sort.slots = capacity;
    return true;
}

SpareInts spareSortArrays(const ParticleSort& sort) {
    if (!sort.rank || !sort.cell || !sort.scanScratch) return SpareInts{};
    return SpareInts{sort.rank,  sort.slots,       sort.cell,
                     sort.slots, sort.scanScratch, scanScratchCount(sort.cells) + 1};
}

void sortParticlesByCell(const ParticlePool& pool, const GridP& g, std::int32_t* cellCount,
                         const ParticleSort& sort) {
    const long long cells = cellCountOf(g);
    clearInts(cellCount, cells);
    launchRuns<kRankRun>(pool.live, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kRankInCell<decltype(run)::value>, blocks, threads)
        (pool.position, pool.live, g, cellCount, sort.rank, sort.cell);
    });
    scanExclusive(cellCount, cells, sort.cellStart, sort.scanScratch);
    KFX_LAUNCH(kScatterByCell, blocksFor(pool.live), kBlockThreads)
    (pool.live, sort.cellStart, sort.cell, sort.rank, sort.order);
    KFX_LAUNCH(kOrderWithinCells, blocksFor(cells), kBlockThreads)(sort.cellStart, cells, sort.order);
}

} // namespace FluidCuda
