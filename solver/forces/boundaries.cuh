// Per-face work of the grid boundaries: the six domain walls with their open-side rule, and the faces a
// solid collider cell shares with fluid cells.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

namespace FluidCuda {

// Open-side mask bits: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z (floor), 5 +z (ceiling).
__host__ __device__ __forceinline__ bool sideOpen(int mask, int axis, bool maxSide) {
    return (mask >> (2 * axis + (maxSide ? 1 : 0))) & 1;
}

// A closed side stops all flow through it; an open side lets fluid out and nothing in (at the minimum
// side inflow is positive, at the maximum side negative).
__device__ __forceinline__ float wallVelocity(float v, bool open, bool maxSide) {
    if (!open) return 0.0f;
    return (maxSide ? v < 0.0f : v > 0.0f) ? 0.0f : v;
}

__device__ __forceinline__ void holdWallPair(float* face, long long low, long long high, int mask, int axis) {
    face[low] = wallVelocity(face[low], sideOpen(mask, axis, false), false);
    face[high] = wallVelocity(face[high], sideOpen(mask, axis, true), true);
}

// A solid cell hands its velocity component to each face it shares with an in-grid cell that is not solid.
// Only the solid cell writes such a face, so the pass has one writer per face.
__device__ __forceinline__ void solidCellFaces(float* faceU, float* faceV, float* faceW,
                                               const std::uint8_t* solidMask, const float* solidVelocity,
                                               const GridP& g, long long cell) {
    const int i = static_cast<int>(cell % g.nx);
    const int j = static_cast<int>(cell / g.nx % g.ny);
    const int k = static_cast<int>(cell / g.nx / g.ny);
    const float sx = solidVelocity[3 * cell], sy = solidVelocity[3 * cell + 1],
                sz = solidVelocity[3 * cell + 2];
    const long long row = g.nx, layer = static_cast<long long>(g.nx) * g.ny;
    if (i > 0 && !solidMask[cell - 1]) faceU[uFaceIndex(g, i, j, k)] = sx;
    if (i < g.nx - 1 && !solidMask[cell + 1]) faceU[uFaceIndex(g, i + 1, j, k)] = sx;
    if (j > 0 && !solidMask[cell - row]) faceV[vFaceIndex(g, i, j, k)] = sy;
    if (j < g.ny - 1 && !solidMask[cell + row]) faceV[vFaceIndex(g, i, j + 1, k)] = sy;
    if (k > 0 && !solidMask[cell - layer]) faceW[wFaceIndex(g, i, j, k)] = sz;
    if (k < g.nz - 1 && !solidMask[cell + layer]) faceW[wFaceIndex(g, i, j, k + 1)] = sz;
}

} // namespace FluidCuda
