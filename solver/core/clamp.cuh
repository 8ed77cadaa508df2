// Float clamps as plain comparisons. On the CPU flavour fminf and fmaxf are library calls (their NaN rule
// needs one), and clamps sit in the innermost loops of the particle passes; a comparison inlines to one
// instruction on both flavours.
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

} // namespace FluidCuda
