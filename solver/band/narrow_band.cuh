// Per-element work of the narrow band: distance to air, held velocities of deep faces, the classification
// of cells into surface, deep edge and deep interior with ballast and reseeding, and band compaction.
#pragma once

#include "solver/pool/cluster_cells.cuh"
#include "solver/pool/ordered_append.cuh"
#include "solver/core/face_sampling.cuh"
#include "solver/band/heat.cuh"
#include "solver/core/hash_random.cuh"
#include "solver/band/narrow_band.h"

#include <cstdint>

namespace FluidCuda {

// bandDeep: 0 not deep, kDeep deep, kTurnedDeep deep since this substep's classification (its particles
// are recorded as the cell's held material and heat). Every reader but the compaction treats both as deep.
constexpr std::uint8_t kDeep = 1;
constexpr std::uint8_t kTurnedDeep = 2;
constexpr int kMaxBallast = 24; // particles a cell holds virtually
constexpr std::uint32_t kNoHeldMaterial = 0xFFFFFFFFu;

// What deep cells hold besides their ballast count: the summed temperature and number of the particles
// recorded when the cell turned deep or dropped into it, and the material of one of them (the one with the
// lowest birth key). Each is the same in any thread order: the temperatures are summed in fixed point, whose
// additions do not depend on their order as a float sum's would.
struct BandHeld {
    unsigned long long* heat; // heat units (kHeatUnitsPerDegree a degree), two's complement

    std::int32_t* count;
    std::uint32_t* material; // birth key << 4 | material, kNoHeldMaterial when none
};

// The particles a deep cell stands for: its ballast, or a full cell when it has none.
__host__ __device__ __forceinline__ int ballastSubstitute(int ballast, int particlesPerCell) {
    return ballast > 0 ? ballast : particlesPerCell;
}

__device__ __forceinline__ int seededDistance(std::int32_t count, std::uint8_t solid, std::uint8_t deep,
                                              int cap) {
    return count == 0 && !solid && !deep ? 0 : cap;
}

// One sweep: each cell takes the smallest of its own distance and each in-grid face neighbour's + 1.
__device__ __forceinline__ int propagatedDistance(const std::int32_t* source, const GridP& g, long long cell,
                                                  int cap) {
    const int3 dims = make_int3(g.nx, g.ny, g.nz);
    const int3 c = coordsIn(dims, cell);
    int d = source[cell];
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, c, cell, n);
        if (other >= 0) d = min(d, source[other] + 1);
    }
    return min(d, cap);
}

// A face no particle reached (weight 1e-8 or less) beside a deep cell keeps last substep's velocity.
__device__ __forceinline__ bool faceHeldDeep(const float* weight, const std::uint8_t* bandDeep,
                                             const GridP& g, int component, long long face) {
    if (weight[face] > 1e-8f) return false;
    const int3 f = coordsIn(faceDims(g, component), face);
    const int3 hi = make_int3(min(f.x, g.nx - 1), min(f.y, g.ny - 1), min(f.z, g.nz - 1));
    const int3 lo = make_int3(max(f.x - (component == 0), 0), max(f.y - (component == 1), 0),
                              max(f.z - (component == 2), 0));
    return bandDeep[cellIndex(g, lo.x, lo.y, lo.z)] || bandDeep[cellIndex(g, hi.x, hi.y, hi.z)];
}

// Everything the classification of one cell reads and writes besides its own cell arrays.
struct BandReseed {
    NewParticleChannels channels;
    ClusterCellRule cluster;
    const float* faceU;
    const float* faceV;
    const float* faceW;
    const float* temperatureGrid;
    int temperatureEnabled;
    std::uint32_t seed;
};

__device__ __forceinline__ std::uint32_t reseedSeed(long long cell, std::uint32_t seed, int ordinal) {
    return static_cast<std::uint32_t>(cell) * kSeedStride + seed +
           static_cast<std::uint32_t>(ordinal) * 40503u;
}

// The temperature and flags a reseeded particle takes: what the cell held when it went deep, else the
// cell's grid temperature (heat on) or 1, and material 0.
__device__ __forceinline__ float reseedTemperature(const BandReseed& r, const BandHeld& held,
                                                   long long cell) {
    if (held.count[cell] > 0) return cellMeanTemperature(held.heat[cell], held.count[cell]);
    return r.temperatureEnabled ? r.temperatureGrid[cell] : 1.0f;
}

__device__ __forceinline__ unsigned reseedMaterial(const BandHeld& held, long long cell) {
    const std::uint32_t key = held.material[cell];
    return key == kNoHeldMaterial ? 0u : key & 0xFu;
}

// Up to n new particles in the cell at hashed spots in its inner 80 %, moving with the grid there, appended
// as the cell's share of the writing launch (order). Stops when the pool is full; returns how many were made.
__device__ __forceinline__ int reseedCell(const BandReseed& r, const BandHeld& held, const GridP& g,
                                          long long cell, int n, const AppendOrder& order) {
    const int3 c = coordsIn(make_int3(g.nx, g.ny, g.nz), cell);
    const float temperature = reseedTemperature(r, held, cell);
    const unsigned material = reseedMaterial(held, cell);
    int made = 0;
    for (; made < n; ++made) {
        const std::uint32_t s = reseedSeed(cell, r.seed, made);
        const float3 p =
            make_float3(g.ox + (c.x + 0.1f + 0.8f * hashRandom(s)) * g.h,
                        g.oy + (c.y + 0.1f + 0.8f * hashRandom(s * 1664525u + 1013904223u)) * g.h,
                        g.oz + (c.z + 0.1f + 0.8f * hashRandom(s * 22695477u + 1u)) * g.h);
        const float3 v = make_float3(sampleFace(r.faceU, g, 0, p), sampleFace(r.faceV, g, 1, p),
                                     sampleFace(r.faceW, g, 2, p));
        const float birth = 0.05f + 0.95f * hashRandom(s * 747796405u + 2891336453u);
        if (!appendNewParticle(order, r.channels, cell, made, p, temperature, v, birth, 1.0f,
                               withMaterial(newParticleFlags(r.cluster, p, g), material)))
            break;
    }
    return made;
}

// The held record of a cell that turns deep starts empty.
__device__ __forceinline__ void clearHeld(const BandHeld& held, long long cell) {
    held.heat[cell] = 0ull;
    held.count[cell] = 0;
    held.material[cell] = kNoHeldMaterial;
}

// What a deep cell back within U of air is reseeded up to: its ballast (a full cell without one).
__device__ __forceinline__ int reseedTarget(int ballast, int particlesPerCell) {
    return min(max(ballastSubstitute(ballast, particlesPerCell), 1), kMaxBallast);
}

// The particles such a cell holding `before` is reseeded with: up to its target, at most a full cell.
__device__ __forceinline__ int reseedWanted(int target, int before, int particlesPerCell) {
    return max(min(target - before, particlesPerCell - before), 0);
}

// The classification of one cell at distance d: the deep edge (U < d <= W) turns deep and keeps its
// particles, the deep interior (d > W) adds its particles to the ballast (the compaction drops them), an
// empty deep cell counts its ballast, and a deep cell back within U of air is reseeded. In the counting
// launch of the reseed (order.wanted) it only records the particles it would make.
__device__ __forceinline__ void classifyCell(long long cell, int d, const std::uint8_t* solidMask,
                                             std::uint8_t* bandDeep, std::int32_t* bandBallast,
                                             std::int32_t* cellCount, const BandShape& band,
                                             const BandHeld& held, const BandReseed& reseed, const GridP& g,
                                             const AppendOrder& order) {
    if (order.wanted) {
        if (solidMask[cell] || d > band.surface || !bandDeep[cell]) return;
        const int before = max(cellCount[cell], 0);
        countingAppend(order, cell,
                       reseedWanted(reseedTarget(bandBallast[cell], band.particlesPerCell), before,
                                    band.particlesPerCell));
        return;
    }
    if (solidMask[cell]) {
        bandDeep[cell] = 0;
        return;
    }
    const bool wasDeep = bandDeep[cell] != 0;
    const int count = cellCount[cell];
    const int ppc = band.particlesPerCell;
    if (d > band.surface) {
        const bool interior = d > band.deep;
        if (!wasDeep) bandBallast[cell] = 0;
        if (count > 0) {
            if (interior) bandBallast[cell] = min(bandBallast[cell] + count, kMaxBallast);
            if (!wasDeep) clearHeld(held, cell);
            bandDeep[cell] = wasDeep ? kDeep : kTurnedDeep;
        } else if (wasDeep) {
            cellCount[cell] = min(ballastSubstitute(bandBallast[cell], ppc), ppc);
            bandDeep[cell] = kDeep;
        }
        return;
    }
    if (!wasDeep) return;
    const int target = reseedTarget(bandBallast[cell], ppc);
    const int before = max(count, 0);
    const int n = reseedWanted(target, before, ppc);
    const int made = n > 0 ? reseedCell(reseed, held, g, cell, n, order) : 0;
    cellCount[cell] = before + made;
    bandBallast[cell] = max(target - before - made, 0);
    bandDeep[cell] = 0;
}

// The deep edge is the band's floor, over deep water that is always a full cell: particles that drift down
// out of it vanish into the ballast and none come back up, so a band left alone drains into the held water
// and its surface sinks. An edge cell short of a full cell is topped up first from the water it still holds
// itself (a cell that was deep interior before a trough brought the surface down to it keeps its ballast,
// and left there the band would miss it for good), then from the interior cell right under it, as the water
// under it would rise into it. The particles come out of what those cells stand for, so the held water and
// the band together keep their volume (each keeps one, so that it never reads as a full cell for want of a
// ballast). A cell changes only itself and the cell under it, which no other cell reads, so the counting
// launch (order.wanted) and the writing one see the same counts.
__device__ __forceinline__ void refillEdgeCell(long long cell, const std::int32_t* distance,
                                               const std::uint8_t* bandDeep, std::int32_t* bandBallast,
                                               std::int32_t* cellCount, const BandShape& band,
                                               const BandHeld& held, const BandReseed& reseed, const GridP& g,
                                               const AppendOrder& order) {
    const long long layer = static_cast<long long>(g.nx) * g.ny;
    const int d = distance[cell];
    if (cell < layer || d <= band.surface || d > band.deep || !bandDeep[cell]) return;
    const int count = max(cellCount[cell], 0), ppc = band.particlesPerCell;
    const int own = max(min(ppc - count, bandBallast[cell] - 1), 0);
    const long long below = cell - layer;
    const bool overDeep = bandDeep[below] && distance[below] > band.deep;
    const int standing = ballastSubstitute(bandBallast[below], ppc);
    const int fromBelow = overDeep ? max(min(ppc - count - own, standing - 1), 0) : 0;
    const int wanted = own + fromBelow;
    if (countingAppend(order, cell, wanted) || wanted <= 0) return;
    const int made = reseedCell(reseed, held, g, cell, wanted, order);
    cellCount[cell] = count + made;
    bandBallast[cell] -= min(made, own);
    if (made > own) bandBallast[below] = standing - (made - own);
}

// Records a particle as part of what its deep cell holds.
__device__ __forceinline__ void holdParticle(const BandHeld& held, long long cell, float4 position,
                                             float4 velocity, std::uint32_t flags) {
    atomicAdd(&held.heat[cell], heatUnits(position.w));
    atomicAdd(&held.count[cell], 1);
    const std::uint32_t birthKey = static_cast<std::uint32_t>(fminf(fabsf(velocity.w), 1.0f) * 16777215.0f);
    atomicMin(&held.material[cell], birthKey << 4 | flagsMaterial(flags));
}

} // namespace FluidCuda
