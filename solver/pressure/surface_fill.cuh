// The surface fill's rule for one particle: its trilinear weights at the eight cell centres around it, as
// integers of kFillUnit, each to its cell or, where that cell is solid, to an open one beside it.
#pragma once

#include "solver/core/cell_sampling.cuh"
#include "solver/core/grid_layout.cuh"

namespace FluidCuda {

// A corner of the particle's eight that is solid hands its weight to the first open cell of its mirrors
// towards the particle: its x, its y, then its z taken from the particle's own cell, then two of them (a
// corner in the inner edge of a solid), then the particle's own cell, as the grid's border cells take the
// weight beyond them along one axis or two, so a cell against a wall or in a corner of walls reads as full as
// one in the open. False when all are solid.
__device__ __forceinline__ bool openCornerCell(const std::uint8_t* solidMask, const GridP& g, int3 corner,
                                               int3 own, int3& open) {
    // Try n takes the particle's own coordinate along the axes of nibble n (bit 0 x, 1 y, 2 z): worked out
    // per try rather than read from a table, which a GPU thread would keep in local memory.
    constexpr unsigned kOwnAxesOfTry = 0x76534210u;
    for (int n = 0; n < 8; ++n) {
        const unsigned ownAxes = (kOwnAxesOfTry >> (4 * n)) & 7u;
        const int3 c = make_int3(ownAxes & 1u ? own.x : corner.x, ownAxes & 2u ? own.y : corner.y,
                                 ownAxes & 4u ? own.z : corner.z);
        if (!solidMask[cellIndex(g, c.x, c.y, c.z)]) {
            open = c;
            return true;
        }
    }
    return false;
}

// The weights are summed as integers of kFillUnit to the particle: a sum of floats would change its last
// bits with the order the particles come in, and a re-run of a scene would not repeat.
constexpr float kFillUnit = 65536.0f;

// Particles are kept 0.51 cells inside the grid's closed sides (keepInDomain), so the liquid between a side
// and the border cell's centre piles up just inside that centre: coordinates within kSideMargin of a
// border centre count as on it (and the next kSideMargin closes the gap), so the clamp moves no weight.
constexpr float kSideMargin = 0.011f;

// A distance d in from a side with the margin closed: 0 within kSideMargin, stretched back to d at twice it.
__device__ __forceinline__ float inwardOfSide(float d) {
    const float closed = d <= kSideMargin ? 0.0f : 2.0f * (d - kSideMargin);
    return d < 2.0f * kSideMargin ? closed : d;
}

// Picks between values rather than branches, so that a row's particles work it out side by side.
__device__ __forceinline__ float besideSides(float u, int cells) {
    const float last = static_cast<float>(cells - 1);
    const float nearLow = u <= 0.0f ? u : inwardOfSide(u);
    const float nearHigh = u >= last ? u : last - inwardOfSide(last - u);
    const float awayFromLow = u > last - 2.0f * kSideMargin ? nearHigh : u;
    return u < 2.0f * kSideMargin ? nearLow : awayFromLow;
}

// A particle's eight corner cells (lower and upper index per axis) and the integer weights it gives them.
struct FillCorners {
    int i[2], j[2], k[2];
    float fx, fy, fz;
    unsigned int w[8];
};

__device__ __forceinline__ FillCorners fillCorners(float4 p, const GridP& grid) {
    const float3 u = make_float3(besideSides((p.x - grid.ox) / grid.h - 0.5f, grid.nx),
                                 besideSides((p.y - grid.oy) / grid.h - 0.5f, grid.ny),
                                 besideSides((p.z - grid.oz) / grid.h - 0.5f, grid.nz));
    FillCorners c;
    clampedNeighbours(u.x, grid.nx, c.i[0], c.i[1], c.fx);
    clampedNeighbours(u.y, grid.ny, c.j[0], c.j[1], c.fy);
    clampedNeighbours(u.z, grid.nz, c.k[0], c.k[1], c.fz);
    const float wx[2] = {1.0f - c.fx, c.fx}, wy[2] = {1.0f - c.fy, c.fy}, wz[2] = {1.0f - c.fz, c.fz};
    // A weight rounds to within [0, kFillUnit], or is a NaN where the point is not finite, which weighs
    // nothing: as __float2uint_rn gives it, in a form that runs as vector lanes.
    for (int n = 0; n < 8; ++n)
        c.w[n] = static_cast<unsigned int>(
            clampToInt(nearbyintf(wx[n & 1] * wy[(n >> 1) & 1] * wz[n >> 2] * kFillUnit), 0,
                       static_cast<int>(kFillUnit)));
    return c;
}

// Whether any of the eight corners is solid; most particles have all eight open, and their weights go
// straight to the cells. The corners' upper neighbours are the lower ones or one past them (the same where
// the grid clamps).
__device__ __forceinline__ bool anyCornerSolid(const FillCorners& c, const std::uint8_t* solidMask,
                                               const GridP& grid) {
    const long long base = cellIndex(grid, c.i[0], c.j[0], c.k[0]);
    const long long step[3] = {c.i[1] - c.i[0], (c.j[1] - c.j[0]) * static_cast<long long>(grid.nx),
                               (c.k[1] - c.k[0]) * static_cast<long long>(grid.nx) * grid.ny};
    std::uint8_t solid = 0;
    for (int n = 0; n < 8; ++n)
        solid |= solidMask[base + (n & 1) * step[0] + ((n >> 1) & 1) * step[1] + (n >> 2) * step[2]];
    return solid != 0;
}

// The weights of corners of a particle with a solid one, each to its open cell: add(cell, weight).
template <class AddToCell>
__device__ __forceinline__ void splatBesideSolids(const FillCorners& c, const std::uint8_t* solidMask,
                                                  const GridP& grid, AddToCell add) {
    const int3 own = make_int3(c.fx < 0.5f ? c.i[0] : c.i[1], c.fy < 0.5f ? c.j[0] : c.j[1],
                               c.fz < 0.5f ? c.k[0] : c.k[1]);
    // Rare: unrolled, it took registers the common path wants.
    KFX_NO_UNROLL
    for (int n = 0; n < 8; ++n) {
        int3 open;
        if (c.w[n] != 0u &&
            openCornerCell(solidMask, grid, make_int3(c.i[n & 1], c.j[(n >> 1) & 1], c.k[n >> 2]), own, open))
            add(open, c.w[n]);
    }
}

// Particle p's weights, add(cell, weight) for each: straight to the eight corners when none is solid.
template <class AddToCell>
__device__ __forceinline__ void splatFillOfParticle(float4 p, const std::uint8_t* solidMask,
                                                    const GridP& grid, AddToCell add) {
    const FillCorners c = fillCorners(p, grid);
    if (!anyCornerSolid(c, solidMask, grid)) {
        for (int n = 0; n < 8; ++n)
            add(make_int3(c.i[n & 1], c.j[(n >> 1) & 1], c.k[n >> 2]), c.w[n]);
        return;
    }
    splatBesideSolids(c, solidMask, grid, add);
}

} // namespace FluidCuda
