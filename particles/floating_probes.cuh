// Per-column, per-voxel and per-cell work of the floating-body probes: the top of a column's liquid, the
// footprint and ring rules, and the record the probe passes sum into.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

namespace FluidCuda {

// The probe's device record: the counts (submerged voxels, body voxels, those inside the grid, ambient cells,
// sum and count of the column tops outside the body's footprint, sum and count of every column top in the
// ring; 64-bit, so a wide body's sums cannot wrap), the water level (a grid z index, -1 none) and the three
// float sums.
enum ProbeCount {
    kSubmerged,
    kBodyVoxels,
    kBodyInGrid,
    kAmbientCells,
    kOutsideSum,
    kOutsideColumns,
    kAllSum,
    kAllColumns,
    kProbeCounts
};
struct ProbeRecord {
    unsigned long long counts[kProbeCounts];
    int waterLevel;
    float ambientSum[3];
    float submergedSum[3];
    float bodySum[3];
};

// The body's box of cells with the margin around it, as passed to the probe kernels.
struct ProbeBox {
    int i0, j0, k0; // the body's origin cell
    int bx, by, bz; // the body's size in cells
    int margin;
};

__host__ __device__ __forceinline__ bool liquidCell(const std::int32_t* cellCount, const std::uint8_t* solid,
                                                    long long cell) {
    return cellCount[cell] >= 1 && !(solid && solid[cell]);
}

// The z index of the highest cell of the topmost run of three stacked liquid cells in column (i, j), or -1
// (also when the grid is lower than three cells).
__host__ __device__ __forceinline__ int liquidColumnTop(const GridP& g, const std::int32_t* cellCount,
                                                        const std::uint8_t* solid, int i, int j) {
    for (int z = g.nz - 1; z >= 2; --z)
        if (liquidCell(cellCount, solid, cellIndex(g, i, j, z)) &&
            liquidCell(cellCount, solid, cellIndex(g, i, j, z - 1)) &&
            liquidCell(cellCount, solid, cellIndex(g, i, j, z - 2)))
            return z;
    return -1;
}

// The level from the ring's sums: the mean top outside the footprint, else the mean of every top, else -1
// (integer means, as the tops are cell indices).
__host__ __device__ __forceinline__ int pickWaterLevel(const unsigned long long* counts) {
    if (counts[kOutsideColumns] > 0) return static_cast<int>(counts[kOutsideSum] / counts[kOutsideColumns]);
    if (counts[kAllColumns] > 0) return static_cast<int>(counts[kAllSum] / counts[kAllColumns]);
    return -1;
}

__host__ __device__ __forceinline__ bool insideGrid(const GridP& g, long long i, long long j, long long k) {
    return i >= 0 && j >= 0 && k >= 0 && i < g.nx && j < g.ny && k < g.nz;
}

} // namespace FluidCuda
