// kSpMarchCount and kSpMarch with their host stage: marching tetrahedra over the cells of the active bricks,
// each cell's triangles in consecutive slots in the order of the bricks' storage, the triangle buffer sized
// from the active cells, and the one re-march after an overflow.
#include "surface/mesher/chunk_layout.cuh"
#include "surface/mesher/marching_tets.cuh"
#include "surface/sparse/sparse_march.cuh"
#include "surface/sparse/sparse_stages.h"
#include "surface/mesher/triangle_buffer.h"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <climits>

namespace FluidCuda {

// Whether stored node `address` is the lowest corner of a cell the sparse march takes: then `at` holds the
// cell.
struct SparseMarchedCell {
    const float* field;
    SpGrid grid;
    float iso;
    bool closedWalls;

    __device__ __forceinline__ bool operator()(long long address, int3& at) const {
        at = sparseNodeCoords(grid, address);
        return at.x < grid.nodes.nx - 1 && at.y < grid.nodes.ny - 1 && at.z < grid.nodes.nz - 1 &&
               sparseCellCrosses(grid, field, address, at, iso, closedWalls);
    }
};

// The stored nodes in chunks of consecutive addresses (see layOutInChunks): each chunk's triangles counted,
// then written in the order of the addresses, which is the order of the slots and so of the bricks.
template <int Chunk>
__global__ void kSpMarchCount(const float* field, SpGrid grid, long long first, long long count, float iso,
                              int closedWalls, std::int32_t* chunkCounts) {
    long long begin, end;
    if (!chunkOfThread<Chunk>(first, count, begin, end)) return;
    chunkCounts[threadIndex()] =
        chunkTriangleCount(SparseCellNodes{field, nullptr, grid}, grid.nodes, iso, closedWalls != 0, begin,
                           end, SparseMarchedCell{field, grid, iso, closedWalls != 0});
}

template <int Chunk>
__global__ void kSpMarch(const float* field, const float* attribute, SpGrid grid, long long first,
                         long long count, float iso, int closedWalls, const std::int32_t* chunkStart,
                         long long base, TriangleSink sink) {
    long long begin, end;
    if (!chunkOfThread<Chunk>(first, count, begin, end)) return;
    marchChunk(SparseCellNodes{field, attribute, grid}, grid.nodes, iso, closedWalls != 0, begin, end,
               SparseMarchedCell{field, grid, iso, closedWalls != 0}, sink, base + chunkStart[threadIndex()]);
}

namespace {

constexpr long long kMostReservedCells = 60000000;

// One march into the current triangle buffer; returns every triangle the surface has, fitting or not (0
// when the device refused the march's scratch).
int marchOnce(const MesherParams& params, const SpGrid& grid) {
    const MesherBuffers& m = g_solver.mesher;
    const bool attributes = params.attributeMode != 0;
    const TriangleSink sink{m.triangles, attributes ? m.cornerAttributes : nullptr, m.bufferCapacity};
    const int closedWalls = params.closedWalls ? 1 : 0;
    const long long triangles = layOutInChunks(
        static_cast<long long>(grid.active) * kBrickNodes,
        [&](long long first, long long count, std::int32_t* chunkCounts) {
            launchChunks(count, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(kSpMarchCount<decltype(chunk)::value>, blocks, threads)
                (m.sparse.field, grid, first, count, params.isoLevel, closedWalls, chunkCounts);
            });
        },
        [&](long long first, long long count, const std::int32_t* chunkStart, long long base) {
            launchChunks(count, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(kSpMarch<decltype(chunk)::value>, blocks, threads)
                (m.sparse.field, attributes ? m.sparse.attribute : nullptr, grid, first, count,
                 params.isoLevel, closedWalls, chunkStart, base, sink);
            });
        });
    return static_cast<int>(std::clamp<long long>(triangles, 0, INT_MAX));
}

} // namespace

int marchBricks(const MesherParams& params, const SpGrid& grid) {
    MesherBuffers& m = g_solver.mesher;
    const long long cells = static_cast<long long>(grid.active) * kBrickNodes;
    if (reserveTriangleStorage(static_cast<int>(std::min(cells / 6, kMostReservedCells) / 4)) ==
        TriangleReservation::failed)
        return 0;
    const int capacity = m.bufferCapacity;
    const int readable = marchWithOneRegrow([&] { return marchOnce(params, grid); });
    traceSparseMesher("march", m.lastTriangleCount, m.bufferCapacity, grid.nodes.h);
    if (m.lastTriangleCount > capacity)
        traceSparseMesher("regrow", m.lastTriangleCount, m.bufferCapacity, 0.0);
    return readable;
}

} // namespace FluidCuda
