// The double-buffered channels of the particle pool as tables of members, so that growth, teardown and
// compaction walk one list instead of naming every channel again.
#pragma once

#include "solver/device_memory.h"
#include "solver/solver_state.h"

#include <utility>

namespace FluidCuda {

// A pool member holding one channel's array. Named, so that nvcc's host pass writes the tables below without
// the parentheses g++ warns about.
template <typename Element> using PoolChannel = Element* ParticlePool::*;

// Main array followed by its swap array, for every channel of one element type.
inline constexpr PoolChannel<float4> kVectorChannels[] = {
    &ParticlePool::position, &ParticlePool::positionSwap, &ParticlePool::velocity,
    &ParticlePool::velocitySwap};
inline constexpr PoolChannel<float> kScalarChannels[] = {&ParticlePool::fuel, &ParticlePool::fuelSwap,
                                                         &ParticlePool::wetness, &ParticlePool::wetnessSwap};
// flags, then the ids that exist only with keepIds.
inline constexpr PoolChannel<std::uint32_t> kWordChannels[] = {&ParticlePool::flags, &ParticlePool::flagsSwap,
                                                               &ParticlePool::id, &ParticlePool::idSwap};

inline void freeParticleChannels(ParticlePool& pool) {
    for (auto channel : kVectorChannels)
        deviceFree(pool.*channel);
    for (auto channel : kScalarChannels)
        deviceFree(pool.*channel);
    for (auto channel : kWordChannels)
        deviceFree(pool.*channel);
}

// After a compaction wrote the survivors into the swap arrays: they become the pool. The unswapped APIC
// matrices and cluster rest offsets no longer match their slots and start over at zero.
inline void swapParticleChannels(ParticlePool& pool) {
    for (int c = 0; c < 4; c += 2) {
        std::swap(pool.*kVectorChannels[c], pool.*kVectorChannels[c + 1]);
        std::swap(pool.*kScalarChannels[c], pool.*kScalarChannels[c + 1]);
        std::swap(pool.*kWordChannels[c], pool.*kWordChannels[c + 1]);
    }
    if (pool.deformationValid) std::swap(pool.deformation, pool.deformationSwap);
    if (pool.apic) deviceZero(pool.apic, 9ll * pool.apicSlots);
    if (pool.clusterRest) deviceZero(pool.clusterRest, pool.clusterRestSlots);
}

} // namespace FluidCuda
