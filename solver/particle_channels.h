// The double-buffered channels of the particle pool as tables of members, so that growth, teardown and
// compaction walk one list instead of naming every channel again.
#pragma once

#include "solver/device_memory.h"
#include "solver/solver_state.h"

namespace FluidCuda {

// Main array followed by its swap array, for every channel of one element type.
inline constexpr float4* ParticlePool::*kVectorChannels[] = {
    &ParticlePool::position, &ParticlePool::positionSwap, &ParticlePool::velocity,
    &ParticlePool::velocitySwap};
inline constexpr float* ParticlePool::*kScalarChannels[] = {
    &ParticlePool::fuel, &ParticlePool::fuelSwap, &ParticlePool::wetness, &ParticlePool::wetnessSwap};
// flags, then the ids that exist only with keepIds.
inline constexpr std::uint32_t* ParticlePool::*kWordChannels[] = {
    &ParticlePool::flags, &ParticlePool::flagsSwap, &ParticlePool::id, &ParticlePool::idSwap};

inline void freeParticleChannels(ParticlePool& pool) {
    for (auto channel : kVectorChannels)
        deviceFree(pool.*channel);
    for (auto channel : kScalarChannels)
        deviceFree(pool.*channel);
    for (auto channel : kWordChannels)
        deviceFree(pool.*channel);
}

} // namespace FluidCuda
