// kSpMarch with its host stage: marching tetrahedra over the cells of the active bricks, the triangle buffer
// sized from the active cells, and the one re-march after an overflow.
#include "surface/mesher/marching_tets.cuh"
#include "surface/sparse/sparse_march.cuh"
#include "surface/sparse/sparse_stages.h"
#include "surface/mesher/triangle_buffer.h"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

#include <algorithm>

namespace FluidCuda {

// One thread per stored node: the cell whose lowest corner it is.
__global__ void kSpMarch(const float* field, const float* attribute, SpGrid grid, long long count, float iso,
                         int closedWalls, TriangleSink sink) {
    const long long address = threadIndex();
    if (address >= count) return;
    const int3 at = sparseNodeCoords(grid, address);
    if (at.x >= grid.nodes.nx - 1 || at.y >= grid.nodes.ny - 1 || at.z >= grid.nodes.nz - 1) return;
    if (!sparseCellCrosses(grid, field, address, at, iso, closedWalls != 0)) return;
    marchCell(SparseCellNodes{field, attribute, grid}, grid.nodes, at.x, at.y, at.z, iso, closedWalls != 0,
              sink);
}

namespace {

constexpr long long kMostReservedCells = 60000000;

int marchOnce(const MesherParams& params, const SpGrid& grid, std::int32_t* counter) {
    const MesherBuffers& m = g_solver.mesher;
    const bool attributes = params.attributeMode != 0;
    const TriangleSink sink{m.triangles, attributes ? m.cornerAttributes : nullptr, m.bufferCapacity,
                            counter};
    const long long count = static_cast<long long>(grid.active) * kBrickNodes;
    deviceZero(counter, 1);
    KFX_LAUNCH(kSpMarch, blocksFor(count), kBlockThreads)
    (m.sparse.field, attributes ? m.sparse.attribute : nullptr, grid, count, params.isoLevel,
     params.closedWalls ? 1 : 0, sink);
    return readTriangleTotal(counter);
}

} // namespace

int marchBricks(const MesherParams& params, const SpGrid& grid) {
    MesherBuffers& m = g_solver.mesher;
    const long long cells = static_cast<long long>(grid.active) * kBrickNodes;
    if (reserveTriangleStorage(static_cast<int>(std::min(cells / 6, kMostReservedCells) / 4)) ==
        TriangleReservation::failed)
        return 0;
    std::int32_t* counter = nullptr;
    if (deviceAlloc(counter, 1) != cudaSuccess) {
        cudaGetLastError();
        return 0;
    }
    const int capacity = m.bufferCapacity;
    const int readable = marchWithOneRegrow([&] { return marchOnce(params, grid, counter); });
    deviceFree(counter);
    traceSparseMesher("march", m.lastTriangleCount, m.bufferCapacity, grid.nodes.h);
    if (m.lastTriangleCount > capacity)
        traceSparseMesher("regrow", m.lastTriangleCount, m.bufferCapacity, 0.0);
    return readable;
}

} // namespace FluidCuda
