// The launch shape of every solver pass: one thread per element in 1-D blocks of 256, 64-bit indices.
// A plain kernel begins by returning for threads at or beyond its count; a reducing kernel must not.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda {

constexpr int kBlockThreads = 256;

inline unsigned blocksFor(long long elements) {
    return static_cast<unsigned>((elements + kBlockThreads - 1) / kBlockThreads);
}

__device__ __forceinline__ long long threadIndex() {
    return static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
}

// A kernel that sums or maximises through kfxBlockAdd / kfxBlockMax keeps its out-of-range threads until
// the reduction, with the neutral term (0 for sums, the lowest value for maxima): a thread that returned
// first would leave its share of the block undefined whenever the count is not a multiple of 256.

} // namespace FluidCuda
