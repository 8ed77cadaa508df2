// Trilinear and bilinear sampling of cell-centred grids for the mesher's and the display staging's kernels:
// continuous coordinates (world - origin) / cell - 0.5, neighbour indices clamped to the grid (so outside
// reads the border cells).
#pragma once

#include "solver/core/cell_grid.h"
#include "solver/core/clamp.cuh"

// The two neighbour indices of coordinate u on an axis of n cells, and the weight of the upper one.
__device__ __forceinline__ void clampedNeighbours(float u, int n, int& lower, int& upper, float& fraction) {
    const float floored = floorf(u);
    fraction = u - floored;
    // Held to [-2, n] before the conversion, which is then defined for every value and runs as vector lanes:
    // the indices are those of the saturating conversion, but for a NaN, whose fraction weighs nothing.
    const int i = FluidCuda::clampToInt(floored, -2, n);
    lower = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
    upper = i < -1 ? 0 : (i >= n - 1 ? n - 1 : i + 1);
}

__device__ __forceinline__ float sampleTrilinear(const float* values, const GridP& g, float u, float v,
                                                 float w) {
    int i0, i1, j0, j1, k0, k1;
    float fx, fy, fz;
    clampedNeighbours(u, g.nx, i0, i1, fx);
    clampedNeighbours(v, g.ny, j0, j1, fy);
    clampedNeighbours(w, g.nz, k0, k1, fz);
    const auto at = [&](int i, int j, int k) { return values[cellIndex(g, i, j, k)]; };
    const float c00 = at(i0, j0, k0) + (at(i1, j0, k0) - at(i0, j0, k0)) * fx;
    const float c10 = at(i0, j1, k0) + (at(i1, j1, k0) - at(i0, j1, k0)) * fx;
    const float c01 = at(i0, j0, k1) + (at(i1, j0, k1) - at(i0, j0, k1)) * fx;
    const float c11 = at(i0, j1, k1) + (at(i1, j1, k1) - at(i0, j1, k1)) * fx;
    const float c0 = c00 + (c10 - c00) * fy;
    const float c1 = c01 + (c11 - c01) * fy;
    return c0 + (c1 - c0) * fz;
}

// The grid's value at a world position.
__device__ __forceinline__ float sampleCellGrid(const CellGrid& cells, float3 world) {
    const GridP& g = cells.grid;
    return sampleTrilinear(cells.values, g, (world.x - g.ox) / g.h - 0.5f, (world.y - g.oy) / g.h - 0.5f,
                           (world.z - g.oz) / g.h - 0.5f);
}

// Bilinear sample of an a x b height-field array (index y a + x) at continuous cell coordinates.
__device__ __forceinline__ float sampleBilinear(const float* values, int a, int b, float u, float v) {
    int i0, i1, j0, j1;
    float fx, fy;
    clampedNeighbours(u, a, i0, i1, fx);
    clampedNeighbours(v, b, j0, j1, fy);
    const auto at = [&](int i, int j) { return values[static_cast<long long>(j) * a + i]; };
    const float lower = at(i0, j0) + (at(i1, j0) - at(i0, j0)) * fx;
    const float upper = at(i0, j1) + (at(i1, j1) - at(i0, j1)) * fx;
    return lower + (upper - lower) * fy;
}
