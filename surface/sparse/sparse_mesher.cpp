// buildSparseSurfaceMesh: the sparse-brick mesher pass. The fine field lives only in 8 x 8 x 8-node bricks
// near the liquid's surface, so high refinements fit in device memory; the output is the dense mesher's.
#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/triangle_buffer.h"
#include "surface/sparse/sparse_stages.h"

#include "solver/core/event_log.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace FluidCuda {
namespace {

constexpr long long kMostBricks = 400000000;
constexpr float kLowestRefinement = 0.36f;
constexpr float kCoarsening = 0.85f;
constexpr long long kMostReportedCells = 2000000000;

// Device memory for the brick storage: what is free plus the storage the mesher already holds, which a new
// allocation replaces (counting only the free figure would coarsen every pass after a large one). No limit
// when the device cannot tell.
long long memoryForStorage() {
    const SparseBrickBuffers& b = g_solver.mesher.sparse;
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) != cudaSuccess) {
        cudaGetLastError();
        return LLONG_MAX;
    }
    return static_cast<long long>(freeBytes) +
           brickStorageBytes(b.slotCapacity, b.hasPositionSums, b.hasAttribute);
}

void publishLattice(const SpGrid& grid, float refinement, bool coarsened) {
    MesherBuffers& m = g_solver.mesher;
    m.meshCellSize = grid.nodes.h;
    m.meshRefinement = refinement;
    m.meshCoarsened = coarsened ? 1 : 0;
}

void publishStatistics(long long active, long long denseCells) {
    MesherBuffers& m = g_solver.mesher;
    m.sparseUsed = 1;
    m.sparseBricks = active;
    m.sparseCells = std::min(active * kBrickNodes, kMostReportedCells);
    m.sparseDenseCells = denseCells;
}

// The pass's liquid depth, measured anew for each refinement the pass tries and freed however it ends.
struct PassDepth {
    LiquidDepth cells{};

    void measure(const MesherParams& params, float refinement) {
        freeLiquidDepth(cells);
        cells = measureLiquidDepth(params, refinement);
    }
    ~PassDepth() { freeLiquidDepth(cells); }
};

// A pass the device's memory cannot hold even at the coarsest detail: no triangles.
int shortOfMemory() {
    noteMesherShortOfMemory();
    return 0;
}

// Ends a pass that got as far as the device: an error still pending (a launch that failed, a device lost)
// is logged and yields no triangles.
int finishPass(int readable, long long active, float refinement) {
    MesherBuffers& m = g_solver.mesher;
    const cudaError_t pending = cudaGetLastError();
    if (pending == cudaSuccess) return readable;
    logEvent(kEventError, "mesh", "sparse mesher failed: %s (bricks %d, cells %lld, detail %.2f)",
             cudaGetErrorString(pending), static_cast<int>(active),
             std::min(active * kBrickNodes, kMostReportedCells), static_cast<double>(refinement));
    m.readableTriangles = 0;
    return 0;
}

} // namespace

std::int32_t buildSparseSurfaceMesh(const MesherParams& params) {
    SolverState& s = g_solver;
    MesherBuffers& m = s.mesher;
    m.readableTriangles = 0;
    m.sparseUsed = 0;
    clearMesherShortOfMemory();
    traceSparseMesher("enter", s.pool.live, 0, params.detail);
    if (!s.setUp || !s.pool.position || s.pool.live < 1) return 0;

    const bool positionSums = usesImplicitSurface(params);
    const bool attribute = params.attributeMode != 0;
    float refinement = std::clamp(params.detail, kLeastMeshDetail, kMostMeshDetail);
    bool coarsened = false;
    SpGrid grid{};
    long long active = 0;
    PassDepth depth;
    for (;;) {
        grid = planBrickGrid(s.config.grid, refinement);
        while (brickGridCount(grid) > kMostBricks) {
            if (refinement <= kLowestRefinement) return shortOfMemory();
            refinement *= kCoarsening;
            coarsened = true;
            grid = planBrickGrid(s.config.grid, refinement);
        }
        if (!prepareBrickGrid(grid)) return finishPass(shortOfMemory(), 0, refinement);
        depth.measure(params, refinement);
        active = activateBricks(params, grid, refinement);
        if (active > 0) active = leaveOutDeepBricks(grid, depth.cells, active);
        if (active < 0) return finishPass(0, 0, refinement);
        if (active == 0) {
            publishLattice(grid, refinement, coarsened);
            publishStatistics(0, latticeCellCount(grid.nodes));
            return finishPass(0, 0, refinement);
        }
        if (brickStorageBytes(active, positionSums, attribute) <= memoryForStorage() / 2) break;
        if (refinement <= kLowestRefinement) return shortOfMemory();
        refinement *= kCoarsening;
        coarsened = true;
    }
    if (!assignBrickStorage(grid, active, positionSums, attribute))
        return finishPass(shortOfMemory(), active, refinement);
    traceSparseMesher("assign", active, brickGridCount(grid), refinement);
    publishLattice(grid, refinement, coarsened);

    splatIntoBricks(params, grid, refinement, depth.cells);
    traceSparseMesher("splat", s.pool.live, active, refinement);
    const bool shaped = shapeBrickField(params, grid, refinement, depth.cells);
    if (!shaped) return finishPass(shortOfMemory(), active, refinement);
    const int readable = marchBricks(params, grid);
    publishStatistics(active, latticeCellCount(grid.nodes));
    return finishPass(readable, active, refinement);
}

} // namespace FluidCuda
