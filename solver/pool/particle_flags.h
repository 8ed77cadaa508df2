// ParticleFlags, the 32-bit flags word of a main-pool particle: whitewater tag (bits 0-3), material index
// (4-7), classifications with an unchanged tag (8-15, saturating) and cluster slot (16-31, 0 = none).
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

using ParticleFlags = std::uint32_t;

__host__ __device__ __forceinline__ unsigned flagsTag(ParticleFlags f) {
    return f & 0xFu;
}
__host__ __device__ __forceinline__ unsigned flagsMaterial(ParticleFlags f) {
    return (f >> 4) & 0xFu;
}
__host__ __device__ __forceinline__ unsigned flagsTagAge(ParticleFlags f) {
    return (f >> 8) & 0xFFu;
}
__host__ __device__ __forceinline__ unsigned flagsCluster(ParticleFlags f) {
    return f >> 16;
}

// Each setter keeps the other fields; values wider than their field are cut to it.
__host__ __device__ __forceinline__ ParticleFlags withTag(ParticleFlags f, unsigned tag) {
    return (f & ~0xFu) | (tag & 0xFu);
}
__host__ __device__ __forceinline__ ParticleFlags withMaterial(ParticleFlags f, unsigned material) {
    return (f & ~0xF0u) | ((material & 0xFu) << 4);
}
__host__ __device__ __forceinline__ ParticleFlags withTagAge(ParticleFlags f, unsigned age) {
    return (f & ~0xFF00u) | ((age & 0xFFu) << 8);
}
__host__ __device__ __forceinline__ ParticleFlags withCluster(ParticleFlags f, unsigned cluster) {
    return (f & 0xFFFFu) | ((cluster & 0xFFFFu) << 16);
}
__host__ __device__ __forceinline__ ParticleFlags makeParticleFlags(unsigned tag, unsigned material,
                                                                    unsigned tagAge, unsigned cluster) {
    return withCluster(withTagAge(withMaterial(withTag(0u, tag), material), tagAge), cluster);
}
