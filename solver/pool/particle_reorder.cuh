// Per-slot work of the pool's reorder: slot s of every channel takes the particle the order names for it, so
// that every channel of a particle moves together. The double-buffered channels gather into their swaps; the
// optional per-particle records gather four floats at a time into one scratch array and are copied back.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

namespace FluidCuda {

// The double-buffered channels a reorder gathers from and into; the ids are null without them.
struct ReorderChannels {
    const std::int32_t* order; // the particle each slot takes, a permutation of 0..live-1
    int live;
    const float4* position;
    const float4* velocity;
    const float* fuel;
    const float* wetness;
    const std::uint32_t* flags;
    const std::uint32_t* id;
    float4* positionOut;
    float4* velocityOut;
    float* fuelOut;
    float* wetnessOut;
    std::uint32_t* flagsOut;
    std::uint32_t* idOut;
};

__device__ __forceinline__ void gatherParticle(const ReorderChannels& c, long long slot) {
    const long long particle = c.order[slot];
    c.positionOut[slot] = c.position[particle];
    c.velocityOut[slot] = c.velocity[particle];
    c.fuelOut[slot] = c.fuel[particle];
    c.wetnessOut[slot] = c.wetness[particle];
    c.flagsOut[slot] = c.flags[particle];
    if (c.id) c.idOut[slot] = c.id[particle];
}

// Up to four consecutive floats of every particle's record of an optional array (the deformation gradient,
// the APIC matrix, the cluster rest offset), moved through scratch, one float4 a slot.
constexpr int kRecordPartFloats = 4;

struct RecordPart {
    const std::int32_t* order;
    int live;
    float* record;         // floatsPerParticle floats a particle
    long long floatsPerParticle;
    int first;             // the part's first float within a record
    int width;             // 1..kRecordPartFloats
    float4* scratch;       // at least live slots
};

__device__ __forceinline__ void gatherRecordPart(const RecordPart& r, long long slot) {
    const float* from = r.record + r.floatsPerParticle * r.order[slot] + r.first;
    float values[kRecordPartFloats] = {};
    for (int k = 0; k < r.width; ++k)
        values[k] = from[k];
    r.scratch[slot] = make_float4(values[0], values[1], values[2], values[3]);
}

__device__ __forceinline__ void putBackRecordPart(const RecordPart& r, long long slot) {
    const float4 part = r.scratch[slot];
    const float values[kRecordPartFloats] = {part.x, part.y, part.z, part.w};
    float* to = r.record + r.floatsPerParticle * slot + r.first;
    for (int k = 0; k < r.width; ++k)
        to[k] = values[k];
}

} // namespace FluidCuda
