// Which bricks the sparse mesher stores: those holding a particle near the liquid's surface (an empty
// simulation cell within a few cells along an axis), widened by the reach of the particles' kernels, less
// those lying wholly deep inside the liquid.
#pragma once

#include "surface/mesher/liquid_depth.cuh"
#include "surface/sparse/sparse_grid.cuh"

#include "solver/core/grid.h"

// True when one of the six cells at distance 1..reach along the axes from cell (i, j, k) holds no
// particle. Cells beyond the grid count as empty when the surface is closed at the walls (the walls are
// then part of the surface), else as liquid.
__device__ __forceinline__ bool nearEmptyCell(const std::int32_t* cellCount, const GridP& sim, int i, int j,
                                              int k, int reach, bool wallsAreSurface) {
    const int3 axes[6] = {make_int3(-1, 0, 0), make_int3(1, 0, 0),  make_int3(0, -1, 0),
                          make_int3(0, 1, 0),  make_int3(0, 0, -1), make_int3(0, 0, 1)};
    for (int d = 1; d <= reach; ++d) {
        for (const int3& axis : axes) {
            const int ci = i + d * axis.x, cj = j + d * axis.y, ck = k + d * axis.z;
            if (ci < 0 || cj < 0 || ck < 0 || ci >= sim.nx || cj >= sim.ny || ck >= sim.nz) {
                if (wallsAreSurface) return true;
                continue;
            }
            if (cellCount[cellIndex(sim, ci, cj, ck)] == 0) return true;
        }
    }
    return false;
}

// Whether a particle at world position p marks its brick: always, unless the per-cell flags of nearEmptyCell
// say its simulation cell lies deeper inside the liquid (null: no flags, every particle marks).
__device__ __forceinline__ bool particleMarksBrick(float3 p, const std::uint8_t* surfaceCells,
                                                   const GridP& sim) {
    if (!surfaceCells) return true;
    const int i = __float2int_rd((p.x - sim.ox) / sim.h);
    const int j = __float2int_rd((p.y - sim.oy) / sim.h);
    const int k = __float2int_rd((p.z - sim.oz) / sim.h);
    if (i < 0 || j < 0 || k < 0 || i >= sim.nx || j >= sim.ny || k >= sim.nz) return true;
    return surfaceCells[cellIndex(sim, i, j, k)] != 0;
}

// The brick holding the fine cell of world position p (clamped to the brick grid).
__device__ __forceinline__ long long brickOfPosition(const SpGrid& g, float3 p) {
    const GridP& n = g.nodes;
    const auto axis = [](float coordinate, float origin, float l, int nodes) {
        const int cell = __float2int_rd((coordinate - origin) / l);
        return min(max(cell, 0), nodes - 1) / kBrickSide;
    };
    return brickIndex(g, axis(p.x, n.ox, n.h, n.nx), axis(p.y, n.oy, n.h, n.ny), axis(p.z, n.oz, n.h, n.nz));
}

// A brick is active when a marked brick lies within reach bricks of it on every axis.
__device__ __forceinline__ bool brickInReach(const std::uint8_t* marked, const SpGrid& g, long long brick,
                                             int reach) {
    const int3 b = brickCoords(g, brick);
    for (int k = max(b.z - reach, 0); k <= min(b.z + reach, g.bz - 1); ++k)
        for (int j = max(b.y - reach, 0); j <= min(b.y + reach, g.by - 1); ++j)
            for (int i = max(b.x - reach, 0); i <= min(b.x + reach, g.bx - 1); ++i)
                if (marked[brickIndex(g, i, j, k)]) return true;
    return false;
}

// True when every lattice node of the brick lies deep inside the liquid by `depth` (interiorNode): the
// field there would hold the implicit surface's inside value throughout, which no shaping carries to the
// surface, so the brick needs no storage.
__device__ __forceinline__ bool brickDeepInside(const SpGrid& g, long long brick, const LiquidDepth& depth) {
    const int3 b = brickCoords(g, brick);
    const GridP& n = g.nodes;
    for (int k = b.z * kBrickSide; k < min((b.z + 1) * kBrickSide, n.nz); ++k)
        for (int j = b.y * kBrickSide; j < min((b.y + 1) * kBrickSide, n.ny); ++j)
            for (int i = b.x * kBrickSide; i < min((b.x + 1) * kBrickSide, n.nx); ++i)
                if (!interiorNode(depth, nodePosition(n, i, j, k))) return false;
    return true;
}
