// Per-particle work of the avalanche's coupling to the main pool: a seed laid in the pack (more where it
// is deeper) and the drive that rests a particle on the pack or carries it with the flow.
#pragma once

#include "particles/avalanche_flow.cuh"
#include "solver/core/hash_random.cuh"

#include <cstdint>

namespace FluidCuda {

constexpr std::uint32_t kLcgMultiplier = 1664525u;
constexpr std::uint32_t kLcgIncrement = 1013904223u;

__device__ __forceinline__ std::uint32_t nextLcg(std::uint32_t state) {
    return state * kLcgMultiplier + kLcgIncrement;
}

// The avalanche grid's placement, with the fields the particle passes read.
struct AvalancheParticleView {
    const float* terrain;
    const float* pack;
    const float* h;
    const float* hu;
    const float* hv;
    const float* powder;
    float ox, oy;
};

// World (x, y) in the cell-index coordinates of the bilinear sampler (cell centres at integers).
__device__ __forceinline__ float avSampleAt(const float* f, const AvalancheParticleView& v, float x,
                                            float y) {
    return avSample(f, (x - v.ox) / c_av.c - 0.5f, (y - v.oy) / c_av.c - 0.5f);
}

// The column holding world (x, y), clamped into the grid (in float first, so any input converts).
__device__ __forceinline__ int avColumnAt(const AvalancheParticleView& v, float x, float y) {
    const float cx = fminf(fmaxf(floorf((x - v.ox) / c_av.c), 0.0f), static_cast<float>(c_av.a - 1));
    const float cy = fminf(fmaxf(floorf((y - v.oy) / c_av.c), 0.0f), static_cast<float>(c_av.b - 1));
    return static_cast<int>(cy) * c_av.a + static_cast<int>(cx);
}

// Rejection sampling of a column, weighted by its pack depth (up to 16 tries; after that the last column
// tried), then a place in it up to the pack's top. Returns the position; birthRandom receives the key.
__device__ __forceinline__ float3 seedPosition(const AvalancheParticleView& v, long long i,
                                               std::uint32_t seed, float maxDepth, float& birthRandom) {
    std::uint32_t state = static_cast<std::uint32_t>(i) * kSeedStride + seed;
    int column = 0, x = 0, y = 0;
    float depth = 0.0f;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::uint32_t l1 = nextLcg(state), l2 = nextLcg(l1), l3 = nextLcg(l2);
        x = min(static_cast<int>(hashRandom(l1) * c_av.a), c_av.a - 1);
        y = min(static_cast<int>(hashRandom(l2) * c_av.b), c_av.b - 1);
        column = y * c_av.a + x;
        depth = v.pack[column];
        state = l3;
        if (depth > 1e-6f && hashRandom(l3) <= depth / (maxDepth + 1e-9f)) break;
    }
    const std::uint32_t t1 = nextLcg(state), t2 = nextLcg(t1);
    const std::uint32_t j = state * 0xAF490A95u;
    const float px = v.ox + c_av.c * (x + hashRandom(t1));
    const float py = v.oy + c_av.c * (y + hashRandom(t2));
    const float pz = avSampleAt(v.terrain, v, px, py) + fmaxf(depth, 0.0f) * hashRandom(j + 0xD1CCF6E9u);
    birthRandom = hashRandom(j + 0xD1CCF6F0u);
    return make_float3(px, py, pz);
}

struct DriveConstants {
    float dt, powderLift, grainScatter, minDepth;
};

// A particle inside the pack, or where nothing flows, rests in the pack at its relative height; one above
// the pack in flowing snow moves with the flow (with scatter, and lifted by powder) and keeps its relative
// height in the flowing layer. Positions stay on the terrain rectangle.
__device__ __forceinline__ void driveParticle(float4& p, float4& velocity, const AvalancheParticleView& v,
                                              DriveConstants k, long long i) {
    const float right = v.ox + c_av.c * c_av.a, top = v.oy + c_av.c * c_av.b;
    const int column = avColumnAt(v, p.x, p.y);
    const float packDepth = fmaxf(v.pack[column], 0.0f), flowDepth = fmaxf(v.h[column], 0.0f);
    const float ground = v.terrain[column];
    const float above = fmaxf(p.z - ground, 0.0f);
    if (flowDepth <= k.minDepth || above < packDepth) {
        const float t = avSampleAt(v.terrain, v, p.x, p.y), d = avSampleAt(v.pack, v, p.x, p.y);
        const float r = d <= 1e-6f ? 0.0f : fminf(above / d, 1.0f);
        p = make_float4(fminf(fmaxf(p.x, v.ox), right), fminf(fmaxf(p.y, v.oy), top), t + d * r, p.w);
        velocity = make_float4(0.0f, 0.0f, 0.0f, velocity.w);
        return;
    }
    float u = v.hu[column] / (flowDepth + 1e-6f), w = v.hv[column] / (flowDepth + 1e-6f);
    float x = p.x + u * k.dt, y = p.y + w * k.dt;
    const int target = avColumnAt(v, x, y);
    float vz = (v.terrain[target] - ground) / (k.dt + 1e-6f);
    const float powder = v.powder[target];
    const bool lifted = powder > 0.0f;
    if (lifted) vz += powder * k.powderLift;
    if (k.grainScatter > 0.0f) {
        const std::uint32_t base = static_cast<std::uint32_t>(i) * kSeedStrideAlt;
        const float sx = hashRandom(base + 12345u) - 0.5f, sy = hashRandom(base + 12356u) - 0.5f,
                    sz = hashRandom(base + 12368u) - 0.5f;
        const float speed = sqrtf(u * u + w * w);
        u += 2.0f * sx * speed * k.grainScatter;
        w += 2.0f * sy * speed * k.grainScatter;
        vz += sz * speed * k.grainScatter;
        x = p.x + u * k.dt;
        y = p.y + w * k.dt;
    }
    if (x < v.ox || x > right) u = (x < v.ox) == (u < 0.0f) ? 0.0f : u;
    if (y < v.oy || y > top) w = (y < v.oy) == (w < 0.0f) ? 0.0f : w;
    x = fminf(fmaxf(x, v.ox), right);
    y = fminf(fmaxf(y, v.oy), top);
    const float t = avSampleAt(v.terrain, v, x, y), d = avSampleAt(v.pack, v, x, y),
                f = avSampleAt(v.h, v, x, y);
    const float r = f <= 1e-6f ? 0.5f : fminf(fmaxf((fmaxf(p.z - t, 0.0f) - d) / f, 0.0f), 1.0f);
    const float z = t + d + f * r + (lifted ? powder * k.powderLift * k.dt : 0.0f);
    p = make_float4(x, y, z, p.w);
    velocity = make_float4(u, w, vz, velocity.w);
}

} // namespace FluidCuda
