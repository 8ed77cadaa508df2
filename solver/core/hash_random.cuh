// The hash random every device pass draws from: the published triple32 integer hash (Wellons' hash
// prospector) and a uniform number in [0, 1) made of its low 24 bits. Stateless, so any thread can draw.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

namespace FluidCuda {

// Seeds are an element index times one of these strides plus a value of the drawing pass.
constexpr std::uint32_t kSeedStride = 0x9E3779B1u;
constexpr std::uint32_t kSeedStrideAlt = 0x85EBCA77u;

__host__ __device__ __forceinline__ std::uint32_t triple32(std::uint32_t x) {
    x ^= x >> 17;
    x *= 0xED5AD4BBu;
    x ^= x >> 11;
    x *= 0xAC4C1B51u;
    x ^= x >> 15;
    x *= 0x31848BABu;
    x ^= x >> 14;
    return x;
}

// Every value is a multiple of 2^-24, so the float is exact and never reaches 1.
__host__ __device__ __forceinline__ float hashRandom(std::uint32_t seed) {
    return static_cast<float>(triple32(seed) & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

} // namespace FluidCuda
