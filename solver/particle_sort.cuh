// Per-thread work of the counting sort by half cell: the half-cell grid, a chunk of the scan, and the
// ordering of one half cell's indices.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/face_sampling.cuh"

#include <cstdint>

namespace FluidCuda {

// Values per thread in the scan's chunk passes.
constexpr int kScanChunk = 64;

// Elements [begin, end) of chunk c out of count.
__host__ __device__ __forceinline__ void scanChunkBounds(long long c, long long count, long long& begin,
                                                         long long& end) {
    begin = c * kScanChunk;
    end = begin + kScanChunk < count ? begin + kScanChunk : count;
}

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

// The sort's grid: every cell split in two along each axis. Faces lie at whole and half scaled coordinates,
// so the particles that reach a face fill a block of whole half cells (two cells wide along each axis) and
// the gather examines no particle that adds nothing.
__host__ __device__ __forceinline__ int3 halfCellDims(const GridP& g) {
    return make_int3(2 * g.nx, 2 * g.ny, 2 * g.nz);
}

__host__ __device__ __forceinline__ long long halfCellCountOf(const GridP& g) {
    return 8 * cellCountOf(g);
}

// The half cell holding p, each doubled scaled coordinate clamped into the grid first as for the cell:
// doubling is exact, so the half cell agrees with the faces' stencils on which side of a face p lies.
__host__ __device__ __forceinline__ long long halfCellOf(const GridP& g, float3 p) {
    const float3 s = scaledPoint(g, p);
    const int3 dims = halfCellDims(g);
    return indexIn(dims, clampedIndex(2.0f * s.x, dims.x - 1), clampedIndex(2.0f * s.y, dims.y - 1),
                   clampedIndex(2.0f * s.z, dims.z - 1));
}

} // namespace FluidCuda
