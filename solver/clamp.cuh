// Float clamps as plain comparisons, and conversions to int that are defined for every value. On the CPU
// flavour fminf and fmaxf are library calls (their NaN rule needs one), and clamps sit in the innermost loops
// of the particle passes; a comparison inlines to one instruction on both flavours.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda {

// x, but at least lo; a NaN gives lo, as fmaxf(x, lo) does.
__host__ __device__ __forceinline__ float atLeast(float x, float lo) {
    return x > lo ? x : lo;
}

// x, but at most hi; a NaN gives hi, as fminf(x, hi) does.
__host__ __device__ __forceinline__ float atMost(float x, float hi) {
    return x < hi ? x : hi;
}

// x held to [lo, hi]; a NaN gives lo and lo > hi gives hi, as fminf(fmaxf(x, lo), hi) does.
__host__ __device__ __forceinline__ float clampTo(float x, float lo, float hi) {
    const float low = atLeast(x, lo);
    return low < hi ? low : hi;
}

// x held to [lo, hi], then truncated to an int; a NaN gives lo. Converting a float beyond int's range is
// undefined behaviour on the CPU (the device saturates), so the clamp comes first.
template <typename Real> __host__ __device__ __forceinline__ int clampToInt(Real x, int lo, int hi) {
    return x > static_cast<Real>(lo) ? (x < static_cast<Real>(hi) ? static_cast<int>(x) : hi) : lo;
}

// Cell index of a lattice with no bounds of its own (the streak and pattern noises): wide enough for any
// position in a grid, and room left for the neighbours around it.
constexpr int kLatticeReach = 1 << 30;

} // namespace FluidCuda
