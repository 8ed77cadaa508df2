// Per-slot work of the pool's reorder: slot s of every channel's swap array takes the particle the order
// names for it, so that every channel of a particle moves together.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

namespace FluidCuda {

// The channels a reorder gathers from and into. An optional channel is null on both sides when it is
// missing or does not cover the live particles.
struct ReorderChannels {
    const std::int32_t* order; // the particle each slot takes, a permutation of 0..live-1
    int live;
    const float4* position;
    const float4* velocity;
    const float* fuel;
    const float* wetness;
    const std::uint32_t* flags;
    const std::uint32_t* id;  // only with ids
    const float* deformation; // 12 floats a particle
    const float* apic;        // 9 floats a particle
    const float4* clusterRest;
    float4* positionOut;
    float4* velocityOut;
    float* fuelOut;
    float* wetnessOut;
    std::uint32_t* flagsOut;
    std::uint32_t* idOut;
    float* deformationOut;
    float* apicOut;
    float4* clusterRestOut;
};

template <int FloatsPerParticle>
__device__ __forceinline__ void gatherRecord(const float* from, float* to, long long particle,
                                             long long slot) {
    for (int k = 0; k < FloatsPerParticle; ++k)
        to[FloatsPerParticle * slot + k] = from[FloatsPerParticle * particle + k];
}

__device__ __forceinline__ void gatherParticle(const ReorderChannels& c, long long slot) {
    const long long particle = c.order[slot];
    c.positionOut[slot] = c.position[particle];
    c.velocityOut[slot] = c.velocity[particle];
    c.fuelOut[slot] = c.fuel[particle];
    c.wetnessOut[slot] = c.wetness[particle];
    c.flagsOut[slot] = c.flags[particle];
    if (c.id) c.idOut[slot] = c.id[particle];
    if (c.deformation) gatherRecord<12>(c.deformation, c.deformationOut, particle, slot);
    if (c.apic) gatherRecord<9>(c.apic, c.apicOut, particle, slot);
    if (c.clusterRest) c.clusterRestOut[slot] = c.clusterRest[particle];
}

} // namespace FluidCuda
