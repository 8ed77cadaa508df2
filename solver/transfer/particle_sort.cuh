// Per-thread work of the counting sort by cell: the ranking's run and the ordering of one cell's indices.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

namespace FluidCuda {

// Particles per lane-shaped thread of the ranking. Each run of one cell's particles in a thread's share takes
// one atomic, and a cell whose particles straddle two threads takes two: with some eight particles a cell,
// sixty-four a thread leave few cells split (with sixteen, particle-to-grid took some 0.4 ms a substep more
// in the bench scene).
constexpr int kRankRun = 64;

// Insertion sort of a cell's indices: a cell holds a handful of particles.
__device__ __forceinline__ void sortIndices(std::int32_t* first, std::int32_t* last) {
    for (std::int32_t* i = first + 1; i < last; ++i) {
        const std::int32_t value = *i;
        std::int32_t* j = i;
        for (; j > first && *(j - 1) > value; --j)
            *j = *(j - 1);
        *j = value;
    }
}

} // namespace FluidCuda
