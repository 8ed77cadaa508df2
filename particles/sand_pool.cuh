// Per-grain and per-face work of the sand bed: grains dragged by the liquid, wetting where liquid is and
// drying elsewhere, gripping the bed (hardest at 40 % wetness), and in turn dragging the liquid's faces
// towards their own motion; and the display staging of a grain.
#pragma once

#include "solver/core/face_sampling.cuh"
#include "solver/core/fixed_point_sum.cuh"
#include "solver/core/hash_random.cuh"
#include "solver/pool/ordered_append.cuh"

#include <cstdint>

namespace FluidCuda {

struct SandStepLaunch {
    float4* position; // w = shade key
    float4* velocity; // w = wetness
    int count;
    GridP grid;
    const float* faceU;
    const float* faceV;
    const float* faceW;
    const std::int32_t* cellCount;
    const std::uint8_t* solidMask;
    float wettingRate, dryingRate; // per second
    float wetGrip;
    float gravity; // z, negative downwards
    float dt;      // the frame's time step
};

// How much a grain of this wetness grips the bed: none dry or soaked, most at 0.4.
__host__ __device__ __forceinline__ float sandGrip(float wet) {
    return fmaxf(wet <= 0.4f ? wet / 0.4f : (1.0f - wet) / 0.6f, 0.0f);
}

__device__ __forceinline__ void stepSandGrain(const SandStepLaunch& s, long long i) {
    const GridP& g = s.grid;
    const float4 p4 = s.position[i];
    const float4 v4 = s.velocity[i];
    const float3 p = make_float3(p4.x, p4.y, p4.z);
    const float3 u =
        make_float3(sampleFace(s.faceU, g, 0, p), sampleFace(s.faceV, g, 1, p), sampleFace(s.faceW, g, 2, p));
    const float a = fminf(2.5f * s.dt, 1.0f);
    float3 v = make_float3(v4.x + a * (0.35f * u.x - v4.x), v4.y + a * (0.35f * u.y - v4.y),
                           v4.z + a * (0.35f * u.z - v4.z) + 0.5f * s.gravity * s.dt);
    float wet = v4.w;
    if (s.cellCount[clampedCellOf(g, p)] > 0)
        wet += (1.0f - wet) * (1.0f - expf(-s.dt * s.wettingRate));
    else
        wet -= wet * (1.0f - expf(-s.dt * s.dryingRate));
    wet = fminf(fmaxf(wet, 0.0f), 1.0f);

    const float zBed = g.oz + 0.55f * g.h;
    if (p.z <= zBed + 0.05f * g.h) {
        const float speed = sqrtf(u.x * u.x + u.y * u.y + u.z * u.z);
        const float hold = fminf(speed / (2.0f * (1.0f + sandGrip(wet) * s.wetGrip) + 0.0001f), 1.0f);
        v.x *= hold;
        v.y *= hold;
        if (v.z < 0.0f) v.z = 0.0f;
    }
    const float margin = kWallMarginCells * g.h;
    float3 next = make_float3(p.x + v.x * s.dt, p.y + v.y * s.dt, p.z + v.z * s.dt);
    next.x = fminf(fmaxf(next.x, g.ox + margin), g.ox + g.nx * g.h - margin);
    next.y = fminf(fmaxf(next.y, g.oy + margin), g.oy + g.ny * g.h - margin);
    next.z = fminf(fmaxf(next.z, zBed), g.oz + g.nz * g.h - margin);
    if (s.solidMask && s.solidMask[clampedCellOf(g, next)]) {
        next = p;
        v.x *= 0.25f;
        v.y *= 0.25f;
        v.z = 0.0f;
    }
    s.position[i] = make_float4(next.x, next.y, next.z, p4.w);
    s.velocity[i] = make_float4(v.x, v.y, v.z, wet);
}

// The sand splat holds per cell the grains' velocity sums and their count (kSandSplatWords words) in fixed
// point, so the same in any thread order: a velocity in units of 2^-16 scene units a second (a grain moves
// some cm to m a second, at most 10^7 units a second in a cm scene under 981 gravity), and 2^63 units hold
// the sum of 10^6 grains a cell at that limit. The count is whole.
constexpr int kSandSplatWords = 4;
constexpr float kSandUnitsPerSpeed = 65536.0f;
constexpr float kSandSpeedLimit = 1.0e7f;

__device__ __forceinline__ void splatSandGrain(const float4* position, const float4* velocity, long long i,
                                               const GridP& g, unsigned long long* splat) {
    const float4 p = position[i];
    const float4 v = velocity[i];
    unsigned long long* cell = splat + kSandSplatWords * clampedCellOf(g, make_float3(p.x, p.y, p.z));
    addFixedPoint(&cell[0], v.x, kSandUnitsPerSpeed, kSandSpeedLimit);
    addFixedPoint(&cell[1], v.y, kSandUnitsPerSpeed, kSandSpeedLimit);
    addFixedPoint(&cell[2], v.z, kSandUnitsPerSpeed, kSandSpeedLimit);
    atomicAdd(&cell[3], 1ull);
}

// A cell's summed velocity on one component and its grains.
__device__ __forceinline__ float2 sandCellSum(const unsigned long long* splat, const GridP& g, int3 c,
                                              int component) {
    const unsigned long long* cell = splat + kSandSplatWords * cellIndex(g, c.x, c.y, c.z);
    return make_float2(fixedPointValue(cell[component], kSandUnitsPerSpeed), static_cast<float>(cell[3]));
}

// Face f of a component moves towards the mean velocity of the grains in the two cells beside it, as much
// as they cover it: eight grains or more cover a face fully.
__device__ __forceinline__ void dragFaceBySand(float* face, const unsigned long long* splat, const GridP& g,
                                               int component, long long f, float bedDrag, float dt) {
    const int3 dims = faceDims(g, component);
    const int3 at = coordsIn(dims, f);
    const int3 low = make_int3(at.x - (component == 0), at.y - (component == 1), at.z - (component == 2));
    const int3 high = make_int3(at.x < g.nx ? at.x : g.nx - 1, at.y < g.ny ? at.y : g.ny - 1,
                                at.z < g.nz ? at.z : g.nz - 1);
    const float2 a = sandCellSum(
        splat, g, make_int3(low.x > 0 ? low.x : 0, low.y > 0 ? low.y : 0, low.z > 0 ? low.z : 0), component);
    const float2 b = sandCellSum(splat, g, high, component);
    const float grains = a.y + b.y;
    if (grains < 0.5f) return;
    const float sum = a.x + b.x;
    const float coverage = fminf(grains / 8.0f, 1.0f);
    const float blend = fminf(coverage * bedDrag * dt, 1.0f);
    face[f] += blend * (sum / grains - face[f]);
}

struct SandStageLaunch {
    const float4* position;
    const float4* velocity;
    int count;
    float keepRatio;
    float darkening;
    std::int32_t* counter;
    float4* staged;
    int capacity;
};

// A grain is shown when its index's hash falls within the keep ratio, so the same grains every frame; the
// shown grains are listed in grain order (see appendKeptInOrder), one candidate per thread.
__device__ __forceinline__ void stageSandGrain(const SandStageLaunch& s, const AppendOrder& order,
                                               long long i) {
    appendKeptInOrder<1>(
        order, i, s.count, s.counter, s.capacity,
        [&](long long grain) {
            return hashRandom(static_cast<std::uint32_t>(grain) * kSeedStride + 5u) <= s.keepRatio;
        },
        [&](long long slot, long long grain) {
            const float4 p = s.position[grain];
            const float wet = s.velocity[grain].w;
            const float shade = s.darkening > 1e-4f && wet > 0.0f ? p.w * (1.0f - wet * s.darkening) : p.w;
            s.staged[slot] = make_float4(p.x, p.y, p.z, shade);
        });
}

} // namespace FluidCuda
