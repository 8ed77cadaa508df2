// Per-particle work of grain crushing (kGrainCrush): a grain whose crush stress exceeds its size-dependent
// strength may split, keeping 0.45 of its volume and scattering the rest as smaller fragments appended to
// the pool. Momentum is kept: the parent gives up the volume-weighted kick of the fragments that were made.
#pragma once

#include "solver/pool/ordered_append.cuh"
#include "solver/core/face_sampling.cuh"
#include "solver/core/hash_random.cuh"

#include <cstdint>

namespace FluidCuda {

constexpr float kParentVolumeShare = 0.45f;
// Pieces are capped by the setting at 12, so the float count needs no more room than this before it is
// made an integer (an unbounded overstress would otherwise overflow the conversion).
constexpr float kPieceCountCeiling = 16.0f;

struct GrainCrushLaunch {
    NewParticleChannels out; // out.counter: the live count and the fragments attempted after it
    AppendOrder order;       // fragments appended after the live particles in their grains' order
    int live;
    std::int32_t* lost;
    GridP grid;
    const float* density; // or null
    float strength, weibull, sizeEffect, rate, fragmentsPerOverstress;
    int maxPieces;
    float stopSize, scatterSpeed;
    float dt;
    std::uint32_t seed;
};

// Pieces a grain of overstress r splits into, with the cell's crowding b adding to the count.
__host__ __device__ __forceinline__ int crushPieces(float overstress, float fragmentsPerOverstress,
                                                    float crowding, int maxPieces) {
    const float count =
        fminf(fmaxf(overstress * fragmentsPerOverstress + crowding, 0.0f), kPieceCountCeiling);
    const int pieces = static_cast<int>(count) + 2;
    return pieces < maxPieces ? pieces : maxPieces;
}

__device__ __forceinline__ void crushGrain(const GrainCrushLaunch& c, long long t) {
    const NewParticleChannels& out = c.out;
    float* record = out.deformation + 12 * t;
    float size = record[10];
    if (size <= 0.0f) {
        size = kWholeGrain;
        if (!c.order.wanted) record[10] = size;
    }
    const float stress = record[11];
    if (size <= c.stopSize || !(stress > 0.0f)) return;
    const float strength = fmaxf(c.strength * powf(size, -c.sizeEffect), 1e-6f);
    const float overstress = stress / strength;
    if (overstress < 0.05f) return;
    const std::uint32_t key = static_cast<std::uint32_t>(t) * kSeedStride + c.seed;
    const float chance = 1.0f - expf(-powf(overstress, c.weibull) * c.rate * c.dt);
    if (hashRandom(key) > chance) return;

    const float4 p = out.position[t];
    const float crowding =
        c.density ? fmaxf(0.0f, c.density[clampedCellOf(c.grid, make_float3(p.x, p.y, p.z))]) / 16.0f : 0.5f;
    const int pieces = crushPieces(overstress, c.fragmentsPerOverstress, crowding, c.maxPieces);
    if (countingAppend(c.order, t, pieces - 1)) return;
    const float volume = size * size * size;
    const float parentVolume = kParentVolumeShare * volume;
    const float fragmentVolume = (volume - parentVolume) / static_cast<float>(pieces - 1);
    const float fragmentSize = cbrtf(fragmentVolume);
    const float4 v = out.velocity[t];
    const float fuel = out.fuel[t];
    const ParticleFlags flags = out.flags[t];
    float3 kickSum = make_float3(0.0f, 0.0f, 0.0f);
    for (int j = 0; j < pieces - 1; ++j) {
        const int slot = orderedSlot(c.order, out.counter, out.capacity, t, j);
        if (slot < 0) {
            atomicAdd(c.lost, 1);
            continue;
        }
        const std::uint32_t a = static_cast<std::uint32_t>(j) * 1664525u + key;
        const float theta = 6.28318530718f * hashRandom(a + 1013904223u);
        const float phi = 3.14159265359f * hashRandom(a + 1013904230u);
        const float speed = (0.5f + 0.5f * hashRandom(a + 1013904236u)) * c.scatterSpeed;
        const float3 kick =
            make_float3(speed * sinf(phi) * cosf(theta), speed * sinf(phi) * sinf(theta), speed * cosf(phi));
        const float offset = 0.02f * c.grid.h / (speed + 1e-5f);
        writeNewParticleWithId(
            out, slot, appendedId(c.order, out, slot),
            make_float3(p.x + kick.x * offset, p.y + kick.y * offset, p.z + kick.z * offset), p.w,
            make_float3(v.x + kick.x, v.y + kick.y, v.z + kick.z), hashRandom(a + 1013904246u), fuel, flags);
        if (slot < out.deformationSlots) out.deformation[12ll * slot + 10] = fragmentSize;
        kickSum.x += kick.x * fragmentVolume;
        kickSum.y += kick.y * fragmentVolume;
        kickSum.z += kick.z * fragmentVolume;
    }
    record[9] = 0.0f;
    record[10] = fmaxf(cbrtf(parentVolume), c.stopSize);
    record[11] = 0.0f;
    if (parentVolume > 1e-12f)
        out.velocity[t] = make_float4(v.x - kickSum.x / parentVolume, v.y - kickSum.y / parentVolume,
                                      v.z - kickSum.z / parentVolume, v.w);
}

} // namespace FluidCuda
