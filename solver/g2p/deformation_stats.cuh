// Per-particle work of the deformation statistics: the determinant of a particle's deformation gradient.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda {

// The device words kDefFStat sums into. min is kept negated so that both extremes are maxima.
struct DeformationStatWords {
    unsigned int count;     // finite determinants
    unsigned int nonFinite; // NaN or infinite ones
    double sum;             // of the finite determinants
    float negatedMin;       // -min of max(det, 0)
    float max;              // max of max(det, 0)
};

// Only particles whose F diagonal is not all zero carry a gradient (an all-zero diagonal reads as the
// identity and has never been written).
__host__ __device__ __forceinline__ bool carriesDeformation(const float* f) {
    return f[0] != 0.0f || f[4] != 0.0f || f[8] != 0.0f;
}

// F row by row in floats 0-8.
__host__ __device__ __forceinline__ float determinant3(const float* f) {
    return f[0] * (f[4] * f[8] - f[5] * f[7]) - f[1] * (f[3] * f[8] - f[5] * f[6]) +
           f[2] * (f[3] * f[7] - f[4] * f[6]);
}

} // namespace FluidCuda
