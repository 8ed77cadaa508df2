// Per-candidate work of the fills: the box fill's octant lattice with jitter, the mask fill's uniform
// placement in marked cells, and the solid and fine-collider tests that drop a candidate.
#pragma once

#include "solver/pool/cluster_cells.cuh"
#include "solver/pool/ordered_append.cuh"
#include "solver/core/constant_tables.h"
#include "solver/core/grid.h"
#include "solver/core/hash_random.cuh"

#include <cstdint>

namespace FluidCuda {

// Every new particle of a fill starts at rest with a temperature of 1 and full fuel.
constexpr float kFillTemperature = 1.0f;
constexpr float kFillFuel = 1.0f;

// kFill: one candidate per lattice slot of the box's cells.
struct BoxFillLaunch {
    GridP grid;
    int3 first;  // lowest cell of the box
    int3 count;  // cells of the box along each axis, each at least 1
    int perCell; // 1..16
    std::uint32_t seed;
    long long candidates; // cells x perCell, at most the lattice cap
    const std::uint8_t* solidMask;
    ClusterCellRule cluster;
    NewParticleChannels out;
    AppendOrder order; // a fill runs as an ordered append from slot 0
};

// kFillMask: perCell candidates per grid cell, of which only marked, non-solid cells make particles.
struct MaskFillLaunch {
    GridP grid;
    const std::uint8_t* mask; // one byte per cell, nonzero = marked
    int perCell;
    std::uint32_t seed;
    long long candidates; // cells x perCell
    const std::uint8_t* solidMask;
    ClusterCellRule cluster;
    NewParticleChannels out;
    AppendOrder order; // a fill runs as an ordered append from slot 0
};

// Whether the fine collider mask (when one is set) covers p. Points outside the fine grid are free.
__device__ __forceinline__ bool fineMaskCovers(float3 p) {
    const FineColliderMask fine = c_fine;
    if (!fine.bits || fine.refinement < 2) return false;
    const float x = (p.x - fine.ox) / fine.h, y = (p.y - fine.oy) / fine.h, z = (p.z - fine.oz) / fine.h;
    // Tested in float first: only in-range values are converted.
    if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f && x < static_cast<float>(fine.nx) &&
          y < static_cast<float>(fine.ny) && z < static_cast<float>(fine.nz)))
        return false;
    const int i = min(static_cast<int>(x), fine.nx - 1), j = min(static_cast<int>(y), fine.ny - 1),
              k = min(static_cast<int>(z), fine.nz - 1);
    const long long bit = (static_cast<long long>(k) * fine.ny + j) * fine.nx + i;
    return (fine.bits[bit >> 5] >> (bit & 31)) & 1u;
}

// Appends the particle of candidate t at p (unless the fine mask covers it). The birth random comes from the
// candidate, not the slot.
__device__ __forceinline__ void appendFillParticle(const NewParticleChannels& out, const AppendOrder& order,
                                                   const GridP& g, const ClusterCellRule& cluster,
                                                   long long t, float3 p, float birth) {
    if (fineMaskCovers(p) || countingAppend(order, t, 1)) return;
    appendNewParticle(order, out, t, 0, p, kFillTemperature, make_float3(0.0f, 0.0f, 0.0f), birth, kFillFuel,
                      newParticleFlags(cluster, p, g));
}

// Candidate t of the box: cell q = t / perCell, sub-slot s = its octant (rotated per cell unless the cell
// holds all eight), a quarter-cell jitter that keeps it inside its octant's half of the cell.
__device__ __forceinline__ void fillBoxCandidate(const BoxFillLaunch& f, long long t) {
    const bool eight = f.perCell == 8;
    const long long q = eight ? t >> 3 : t / f.perCell;
    int s = static_cast<int>(eight ? t & 7 : t % f.perCell);
    const long long layer = static_cast<long long>(f.count.x) * f.count.y;
    const int i = f.first.x + static_cast<int>(q % f.count.x);
    const int j = f.first.y + static_cast<int>((q / f.count.x) % f.count.y);
    const int k = f.first.z + static_cast<int>(q / layer);
    const GridP& g = f.grid;
    if (f.solidMask && f.solidMask[cellIndex(g, i, j, k)]) return;
    if (!eight)
        s = (s + static_cast<int>(8.0f * hashRandom(static_cast<std::uint32_t>(q) * kSeedStride))) & 7;
    const std::uint32_t r = static_cast<std::uint32_t>(t) * kSeedStride + f.seed;
    const float ox = ((s & 1) ? 0.75f : 0.25f) + (hashRandom(r) - 0.5f) * 0.5f;
    const float oy = ((s & 2) ? 0.75f : 0.25f) + (hashRandom(r + 1u) - 0.5f) * 0.5f;
    const float oz = ((s & 4) ? 0.75f : 0.25f) + (hashRandom(r + 2u) - 0.5f) * 0.5f;
    const float3 p =
        make_float3(g.ox + g.h * (static_cast<float>(i) + ox), g.oy + g.h * (static_cast<float>(j) + oy),
                    g.oz + g.h * (static_cast<float>(k) + oz));
    appendFillParticle(f.out, f.order, g, f.cluster, t, p,
                       hashRandom(static_cast<std::uint32_t>(t) * kSeedStrideAlt + f.seed));
}

// Candidate t of the mask: cell t / perCell, placed uniformly at random inside it.
__device__ __forceinline__ void fillMaskCandidate(const MaskFillLaunch& f, long long t) {
    const long long cell = t / f.perCell;
    if (!f.mask[cell] || (f.solidMask && f.solidMask[cell])) return;
    const GridP& g = f.grid;
    const long long row = cell / g.nx;
    const int i = static_cast<int>(cell % g.nx), j = static_cast<int>(row % g.ny),
              k = static_cast<int>(row / g.ny);
    const std::uint32_t r = static_cast<std::uint32_t>(t) * kSeedStride + f.seed +
                            static_cast<std::uint32_t>(t % f.perCell) * 40503u;
    const float3 p = make_float3(g.ox + g.h * (static_cast<float>(i) + hashRandom(r)),
                                 g.oy + g.h * (static_cast<float>(j) + hashRandom(r + 1u)),
                                 g.oz + g.h * (static_cast<float>(k) + hashRandom(r + 2u)));
    appendFillParticle(f.out, f.order, g, f.cluster, t, p, hashRandom(r + 3u));
}

} // namespace FluidCuda
