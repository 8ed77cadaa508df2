// GridP, the simulation grid as every kernel receives it, and the index rules of its cell and face arrays.
// All arrays run x fastest, then y, then z. Indices and counts are 64-bit: grids of 100M+ cells exist.
#pragma once

#include "platform/cuda/kfx_cuda.h"

struct GridP {
    int nx, ny, nz;   // cell counts
    float h;          // cell size in scene units
    float ox, oy, oz; // world position of the grid's minimum corner
};
static_assert(sizeof(GridP) == 28, "GridP is a file and kernel-argument layout");

__host__ __device__ __forceinline__ long long cellCountOf(const GridP& g) {
    return static_cast<long long>(g.nx) * g.ny * g.nz;
}
__host__ __device__ __forceinline__ long long uFaceCountOf(const GridP& g) {
    return static_cast<long long>(g.nx + 1) * g.ny * g.nz;
}
__host__ __device__ __forceinline__ long long vFaceCountOf(const GridP& g) {
    return static_cast<long long>(g.nx) * (g.ny + 1) * g.nz;
}
__host__ __device__ __forceinline__ long long wFaceCountOf(const GridP& g) {
    return static_cast<long long>(g.nx) * g.ny * (g.nz + 1);
}

// Particles are kept this many cells inside the grid's closed sides: a little over half a cell, so a
// particle's cell is never one beyond a side, and the liquid of a border cell lies between its centre and the
// next.
constexpr float kWallMarginCells = 0.51f;

// Cell (i, j, k), centred at origin + (i + 0.5, j + 0.5, k + 0.5) h.
__host__ __device__ __forceinline__ long long cellIndex(const GridP& g, int i, int j, int k) {
    return (static_cast<long long>(k) * g.ny + j) * g.nx + i;
}
// u face (i, j, k), i = 0..nx, at x = ox + i h.
__host__ __device__ __forceinline__ long long uFaceIndex(const GridP& g, int i, int j, int k) {
    return (static_cast<long long>(k) * g.ny + j) * (g.nx + 1) + i;
}
// v face (i, j, k), j = 0..ny, at y = oy + j h.
__host__ __device__ __forceinline__ long long vFaceIndex(const GridP& g, int i, int j, int k) {
    return (static_cast<long long>(k) * (g.ny + 1) + j) * g.nx + i;
}
// w face (i, j, k), k = 0..nz, at z = oz + k h.
__host__ __device__ __forceinline__ long long wFaceIndex(const GridP& g, int i, int j, int k) {
    return (static_cast<long long>(k) * g.ny + j) * g.nx + i;
}
