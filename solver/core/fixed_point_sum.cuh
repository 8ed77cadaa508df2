// The device's fixed-point addition (solver/core/fixed_point.h gives the units and their conversions).
#pragma once

#include "solver/core/fixed_point.h"

namespace FluidCuda {

// Adds value to *word in units of 1 / unitsPerValue.
__device__ __forceinline__ void addFixedPoint(unsigned long long* word, float value, float unitsPerValue,
                                              float limit) {
    atomicAdd(word, fixedPointUnits(value, unitsPerValue, limit));
}

} // namespace FluidCuda
