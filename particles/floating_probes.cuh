// Per-column, per-voxel and per-cell work of the floating-body probes: the top of a column's liquid, the
// footprint and ring rules, the water plane through the ring, and the record the probe passes sum into.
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
// Sums over the ring's columns outside the footprint for the plane through their surface heights (in
// cells: the column top plus how full its top cell is), with column coordinates taken from the body's
// origin cell: height, x, y, xx, yy, xy, height x, height y.
enum SlopeSum { kSumHeight, kSumX, kSumY, kSumXX, kSumYY, kSumXY, kSumTopX, kSumTopY, kSlopeSums };

// The water surface around the body, a height in cells over the grid's floor: level + slopeX (x - meanX) +
// slopeY (y - meanY) at column (x, y) from the body's origin cell; flat, on the integer level's top face,
// when the ring cannot tell a slope.
struct WaterPlane {
    float level, slopeX, slopeY, meanX, meanY;
};

// The sums of the body's voxel centres: those inside the grid, then those under the water.
enum CentreSum {
    kBodySumX,
    kBodySumY,
    kBodySumZ,
    kSubmergedSumX,
    kSubmergedSumY,
    kSubmergedSumZ,
    kCentreSums
};

// The float sums are taken in block order (solver/core/block_partials.cuh), so that a body reads the same
// water on every run.
struct ProbeRecord {
    unsigned long long counts[kProbeCounts];
    int waterLevel;
    double ambientSum[3];
    double centreSums[kCentreSums];
    double slopeSums[kSlopeSums];
    WaterPlane plane;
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

// The plane through the outside columns' surface heights by least squares, when at least three columns
// span both axes; otherwise the top face of the integer level's cell.
__host__ __device__ __forceinline__ WaterPlane fitWaterPlane(const unsigned long long* counts,
                                                             const double* sums, int waterLevel) {
    WaterPlane plane{static_cast<float>(waterLevel) + 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const double n = static_cast<double>(counts[kOutsideColumns]);
    if (waterLevel < 0 || n < 3.0) return plane;
    const double mx = sums[kSumX] / n, my = sums[kSumY] / n, mt = sums[kSumHeight] / n;
    const double xx = sums[kSumXX] / n - mx * mx, yy = sums[kSumYY] / n - my * my,
                 xy = sums[kSumXY] / n - mx * my;
    const double tx = sums[kSumTopX] / n - mt * mx, ty = sums[kSumTopY] / n - mt * my;
    const double det = xx * yy - xy * xy;
    if (!(det > 1e-6 * (xx * yy + 1e-12))) return plane;
    plane.level = static_cast<float>(mt);
    plane.slopeX = static_cast<float>((tx * yy - ty * xy) / det);
    plane.slopeY = static_cast<float>((ty * xx - tx * xy) / det);
    plane.meanX = static_cast<float>(mx);
    plane.meanY = static_cast<float>(my);
    return plane;
}

// The plane's level over column (x, y) from the body's origin cell.
__host__ __device__ __forceinline__ float waterLevelAt(const WaterPlane& plane, long long x, long long y) {
    return plane.level + plane.slopeX * (static_cast<float>(x) - plane.meanX) +
           plane.slopeY * (static_cast<float>(y) - plane.meanY);
}

__host__ __device__ __forceinline__ bool insideGrid(const GridP& g, long long i, long long j, long long k) {
    return i >= 0 && j >= 0 && k >= 0 && i < g.nx && j < g.ny && k < g.nz;
}

} // namespace FluidCuda
