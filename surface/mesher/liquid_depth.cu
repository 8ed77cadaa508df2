// kSfMarkOccupied and kSfDepthAlong with their host stage: the cells the pass's particles occupy, and their
// depth inside the liquid by three passes along the axes (the Chebyshev distance transform is separable).
#include "surface/mesher/band_stand_ins.cuh"
#include "surface/mesher/liquid_depth.cuh"
#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/splat.cuh"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <cmath>

namespace FluidCuda {

// Cells holding a particle of the pass read kDepthCap + 1, the rest stay 0.
__global__ void kSfMarkOccupied(const float4* positions, const std::uint32_t* flags, long long count,
                                std::uint32_t materialMask, GridP cells, std::uint8_t* occupied) {
    const long long p = threadIndex();
    if (p >= count || !keepsMaterial(materialMask, flags, p)) return;
    const int i = __float2int_rd((positions[p].x - cells.ox) / cells.h);
    const int j = __float2int_rd((positions[p].y - cells.oy) / cells.h);
    const int k = __float2int_rd((positions[p].z - cells.oz) / cells.h);
    if (i < 0 || j < 0 || k < 0 || i >= cells.nx || j >= cells.ny || k >= cells.nz) return;
    occupied[cellIndex(cells, i, j, k)] = kDepthCap + 1;
}

// The cells the narrow band holds without particles (of the pass's materials) are liquid as well: marked
// like the particles' cells, so that the deep water the band holds reads deep and its stand-ins reach no
// node the march needs (without them, the band's whole ballast read as air and every stand-in was
// splatted, most of the mesher's time in a deep tank).
__global__ void kSfMarkBandDeep(BandStandIns band, std::uint32_t materialMask, std::uint8_t* occupied) {
    const long long cell = threadIndex();
    if (bandHoldsCell(band, materialMask, cell)) occupied[cell] = kDepthCap + 1;
}

// One pass of the distance transform along `axis`: out = min over |t| <= kDepthCap of max(|t|, in at t
// cells along the axis); a cell beyond the grid counts as at depth 0 when the walls are surface.
__global__ void kSfDepthAlong(const std::uint8_t* in, std::uint8_t* out, GridP cells, int axis,
                              int wallsAreSurface) {
    const long long cell = threadIndex();
    if (cell >= cellCountOf(cells)) return;
    // A cell without particles is at depth 0 whatever lies around it: most of a mostly empty domain.
    if (in[cell] == 0) {
        out[cell] = 0;
        return;
    }
    const int at[3] = {static_cast<int>(cell % cells.nx), static_cast<int>(cell / cells.nx % cells.ny),
                       static_cast<int>(cell / (static_cast<long long>(cells.nx) * cells.ny))};
    const int n[3] = {cells.nx, cells.ny, cells.nz};
    const long long stride[3] = {1, cells.nx, static_cast<long long>(cells.nx) * cells.ny};
    int depth = kDepthCap + 1;
    for (int t = -kDepthCap; t <= kDepthCap; ++t) {
        const int distance = t < 0 ? -t : t;
        const int c = at[axis] + t;
        if (c < 0 || c >= n[axis]) {
            if (wallsAreSurface) depth = min(depth, distance);
            continue;
        }
        depth = min(depth, max(distance, static_cast<int>(in[cell + t * stride[axis]])));
    }
    out[cell] = static_cast<std::uint8_t>(depth);
}

namespace {

// The depth in cells below which no shaping carries a node's value to the surface.
int interiorDepth(const MesherParams& params, float refinement) {
    return static_cast<int>(std::ceil(fieldReachNodes(params, refinement) / refinement));
}

} // namespace

LiquidDepth measureLiquidDepth(const MesherParams& params, float refinement) {
    const SolverState& s = g_solver;
    const GridP& cells = s.config.grid;
    const long long count = cellCountOf(cells);
    LiquidDepth none{nullptr, cells, 0};
    // The inside value lies well above the iso level only below 1.5; above it an exact field may dip under
    // the level deep inside, and the skip is not taken.
    if (!usesImplicitSurface(params) || !(params.isoLevel < 1.5f) || s.pool.live < 1 || count < 1)
        return none;
    std::uint8_t *depth = nullptr, *scratch = nullptr;
    if (deviceAlloc(depth, count) != cudaSuccess || deviceAlloc(scratch, count) != cudaSuccess ||
        deviceZero(depth, count) != cudaSuccess) {
        deviceFree(depth);
        deviceFree(scratch);
        cudaGetLastError();
        return none;
    }
    KFX_LAUNCH(kSfMarkOccupied, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.flags, s.pool.live, params.materialMask, cells, depth);
    const BandStandIns band = bandStandIns(s);
    if (band.count > 0)
        KFX_LAUNCH(kSfMarkBandDeep, blocksFor(count), kBlockThreads)(band, params.materialMask, depth);
    const int walls = params.closedWalls ? 1 : 0;
    KFX_LAUNCH(kSfDepthAlong, blocksFor(count), kBlockThreads)(depth, scratch, cells, 0, walls);
    KFX_LAUNCH(kSfDepthAlong, blocksFor(count), kBlockThreads)(scratch, depth, cells, 1, walls);
    KFX_LAUNCH(kSfDepthAlong, blocksFor(count), kBlockThreads)(depth, scratch, cells, 2, walls);
    deviceFree(depth);
    return LiquidDepth{scratch, cells, interiorDepth(params, refinement)};
}

void freeLiquidDepth(LiquidDepth& depth) {
    std::uint8_t* cells = const_cast<std::uint8_t*>(depth.depth);
    deviceFree(cells);
    depth.depth = nullptr;
}

} // namespace FluidCuda
