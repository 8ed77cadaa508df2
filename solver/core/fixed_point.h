// Fixed-point units for float sums that come out the same whatever order threads add their terms in: each
// term is rounded to a whole number of units and added to a 64-bit word (two's complement), and whole-number
// additions give the same word in any order, where a float sum's rounding depends on it. The conversions
// serve host and device alike; the device's addition is in solver/core/fixed_point_sum.cuh.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/core/clamp.cuh"

#include <cmath>

namespace FluidCuda {

// A term in units of 1 / unitsPerValue, clamped to +-limit first (not a number counts as 0). The caller picks
// a scale and limit whose product, times the terms one word takes, stays below 2^63.
__host__ __device__ __forceinline__ unsigned long long fixedPointUnits(float value, float unitsPerValue,
                                                                       float limit) {
    const float v = value == value ? clampTo(value, -limit, limit) : 0.0f;
    return static_cast<unsigned long long>(llrintf(v * unitsPerValue));
}

// The value a word of units sums to.
__host__ __device__ __forceinline__ float fixedPointValue(unsigned long long sum, float unitsPerValue) {
    return static_cast<float>(static_cast<long long>(sum)) / unitsPerValue;
}

} // namespace FluidCuda
