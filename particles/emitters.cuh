// Per-candidate work of the emitters: the shape emitter's sampled point, its velocity and path spread, the
// material emitter's top-up of one cell, and the relabelling of one particle by a mask.
#pragma once

#include "solver/pool/cluster_cells.cuh"
#include "particles/emitters.h"
#include "solver/pool/ordered_append.cuh"
#include "solver/core/grid.h"
#include "solver/core/hash_random.cuh"

#include <cstdint>

namespace FluidCuda {

// kEmit: one candidate per thread; more candidates than room, to make up for the rejected ones.
struct ShapeEmitLaunch {
    float3 low, high; // local box corners
    EmitTM transform;
    float3 direction;
    float speed;
    float heat;
    float frameDt; // the last frame step's dt, over which new particles spread back along their path
    std::uint32_t seed;
    int mode;
    long long candidates;
    GridP grid;
    const std::uint8_t* solidMask;
    const std::int32_t* cellCount; // particles per cell at the last transfer, or null
    ClusterCellRule cluster;
    NewParticleChannels out; // capacity = the emitter's slot limit
    AppendOrder order;       // an ordered append after the live particles
};

// kEmitMaterial: particlesPerCell threads per grid cell.
struct MaterialEmitLaunch {
    const std::uint8_t* mask;
    int perCell;
    unsigned material;
    float3 velocity;
    float heat; // the material's initial heat with temperature on, else 0
    float restPerCell;
    std::uint32_t seed;
    long long candidates; // cells x perCell
    GridP grid;
    const std::int32_t* cellCount;
    NewParticleChannels out;
    AppendOrder order; // an ordered append after the live particles
};

constexpr int kCrowdedCell = 5;     // a shape emitter skips cells that held more particles than this
constexpr int kSphereTries = 5;     // rejection samples for a point of the inscribed sphere
constexpr float kEmitFuel = 1.0f;   // emitted particles burn; poured material does not
constexpr float kEmitJitter = 0.1f; // velocity jitter, a fraction of the speed spread over +-half
constexpr std::uint32_t kLcgMultiplier = 1664525u;
constexpr std::uint32_t kLcgIncrement = 1013904223u;

__device__ __forceinline__ float3 emitterLocalPoint(const ShapeEmitLaunch& e, std::uint32_t r) {
    const float3 lo = e.low, hi = e.high;
    const float x = lo.x + (hi.x - lo.x) * hashRandom(r), y = lo.y + (hi.y - lo.y) * hashRandom(r + 11u);
    if (e.mode == kEmitTopLayer) {
        const float depth = fmaxf(0.06f * (hi.z - lo.z), 0.02f * ((hi.x - lo.x) + (hi.y - lo.y)));
        return make_float3(x, y, hi.z - depth * hashRandom(r + 23u));
    }
    if (e.mode != kEmitSphere) return make_float3(x, y, lo.z + (hi.z - lo.z) * hashRandom(r + 23u));
    const float3 c = make_float3(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z));
    const float radius = fminf(fminf(0.5f * (hi.x - lo.x), 0.5f * (hi.y - lo.y)), 0.5f * (hi.z - lo.z));
    std::uint32_t s = r;
    for (int attempt = 0; attempt < kSphereTries; ++attempt) {
        const float ox = radius * (2.0f * hashRandom(s) - 1.0f),
                    oy = radius * (2.0f * hashRandom(s + 11u) - 1.0f),
                    oz = radius * (2.0f * hashRandom(s + 23u) - 1.0f);
        if (ox * ox + oy * oy + oz * oz <= radius * radius) return make_float3(c.x + ox, c.y + oy, c.z + oz);
        s = s * kSeedStrideAlt + 0xC2B2AE3Du;
    }
    return c;
}

__device__ __forceinline__ float3 emitterWorldPoint(const EmitTM& m, float3 l) {
    const float(&r)[4][3] = m.rows;
    return make_float3(l.x * r[0][0] + l.y * r[1][0] + l.z * r[2][0] + r[3][0],
                       l.x * r[0][1] + l.y * r[1][1] + l.z * r[2][1] + r[3][1],
                       l.x * r[0][2] + l.y * r[1][2] + l.z * r[2][2] + r[3][2]);
}

// The grid cell of p, or x = -1 outside the grid (tested in float, so every conversion is in range).
__device__ __forceinline__ int3 emitterCell(const GridP& g, float3 p) {
    const float q[3] = {(p.x - g.ox) / g.h, (p.y - g.oy) / g.h, (p.z - g.oz) / g.h};
    const int n[3] = {g.nx, g.ny, g.nz};
    for (int a = 0; a < 3; ++a)
        if (!(q[a] >= 0.0f && q[a] < static_cast<float>(n[a]))) return make_int3(-1, -1, -1);
    return make_int3(static_cast<int>(q[0]), static_cast<int>(q[1]), static_cast<int>(q[2]));
}

__device__ __forceinline__ void emitShapeCandidate(const ShapeEmitLaunch& e, long long t) {
    const std::uint32_t r = static_cast<std::uint32_t>(t) * kSeedStride + e.seed;
    const float3 world = emitterWorldPoint(e.transform, emitterLocalPoint(e, r));
    const GridP& g = e.grid;
    const int3 c = emitterCell(g, world);
    if (c.x < 0) return;
    const long long cell = cellIndex(g, c.x, c.y, c.z);
    if (e.solidMask && e.solidMask[cell]) return;
    if ((e.cellCount && e.cellCount[cell] > kCrowdedCell) || countingAppend(e.order, t, 1)) return;
    const float jitter = kEmitJitter * e.speed;
    const float3 v = make_float3(e.direction.x * e.speed + (hashRandom(r + 37u) - 0.5f) * jitter,
                                 e.direction.y * e.speed + (hashRandom(r + 51u) - 0.5f) * jitter,
                                 e.direction.z * e.speed + (hashRandom(r + 67u) - 0.5f) * jitter);
    const float back = hashRandom(r + 83u) * e.frameDt;
    const float3 p = make_float3(world.x - back * v.x, world.y - back * v.y, world.z - back * v.z);
    appendNewParticle(e.order, e.out, t, 0, p, e.heat, v, hashRandom(r + 91u), kEmitFuel,
                      newParticleFlags(e.cluster, p, g));
}

__device__ __forceinline__ void emitMaterialCandidate(const MaterialEmitLaunch& e, long long t) {
    const long long cell = t / e.perCell;
    const int k = static_cast<int>(t % e.perCell);
    if (!e.mask[cell]) return;
    if (e.restPerCell > 0.5f && e.cellCount) {
        const float need = truncf(e.restPerCell - static_cast<float>(e.cellCount[cell]) + 0.5f);
        if (need < 1.0f || static_cast<float>(k) >= fminf(need, static_cast<float>(e.perCell))) return;
    }
    if (countingAppend(e.order, t, 1)) return;
    const std::uint32_t r = static_cast<std::uint32_t>(t) * kSeedStride + e.seed;
    const std::uint32_t a = r * kLcgMultiplier + kLcgIncrement, b = a * kLcgMultiplier + kLcgIncrement,
                        c = b * kLcgMultiplier + kLcgIncrement;
    // The birth key's step adds five more (1013904228), so the key is not simply the chain's next draw.
    const std::uint32_t d = c * kLcgMultiplier + kLcgIncrement + 5u;
    const GridP& g = e.grid;
    const long long row = cell / g.nx;
    const float3 p = make_float3(g.ox + g.h * (static_cast<float>(cell % g.nx) + hashRandom(a)),
                                 g.oy + g.h * (static_cast<float>(row % g.ny) + hashRandom(b)),
                                 g.oz + g.h * (static_cast<float>(row / g.ny) + hashRandom(c)));
    appendNewParticle(e.order, e.out, t, 0, p, e.heat, e.velocity, hashRandom(d), 0.0f,
                      withMaterial(0u, e.material));
}

// Relabels particle i when its cell is marked; true when it did.
__device__ __forceinline__ bool stampParticle(float4* position, std::uint32_t* flags, long long i,
                                              const GridP& g, const std::uint8_t* mask, unsigned material,
                                              bool setHeat, float heat) {
    const float4 p = position[i];
    const int3 c = emitterCell(g, make_float3(p.x, p.y, p.z));
    if (c.x < 0 || !mask[cellIndex(g, c.x, c.y, c.z)]) return false;
    flags[i] = withMaterial(flags[i], material);
    if (setHeat) position[i].w = heat;
    return true;
}

} // namespace FluidCuda
