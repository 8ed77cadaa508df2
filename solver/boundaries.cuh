// Per-face work of the grid boundaries: the six domain walls with their open-side rule, and the faces a
// solid collider cell shares with fluid cells.
#pragma once

#include "solver/grid_layout.cuh"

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

// Whether face f of a component lies inside a solid: both cells it separates are in the grid and solid.
// Faces on the grid's sides are the walls' own.
__device__ __forceinline__ bool faceInsideSolid(const std::uint8_t* solidMask, const GridP& g, int component,
                                                int3 dims, int3 f) {
    const int along = component == 0 ? f.x : (component == 1 ? f.y : f.z);
    if (along <= 0 || along >= (component == 0 ? dims.x : (component == 1 ? dims.y : dims.z)) - 1)
        return false;
    return solidMask[cellIndex(g, f.x, f.y, f.z)] &&
           solidMask[cellIndex(g, f.x - (component == 0), f.y - (component == 1), f.z - (component == 2))];
}

// A face inside a solid takes, for its velocity and its reference of the FLIP update alike, the mean of its
// neighbours across (its own component, one cell away on the other two axes) that are not inside the solid.
// Particles beside a solid sample faces inside it; holding the splat and a gravity no pressure balanced
// there, they dragged the liquid down every wall of a collider. The liquid's own faces give a wall free slip.
__device__ __forceinline__ void extendFaceIntoSolid(float* face, float* saved, const std::uint8_t* solidMask,
                                                    const GridP& g, int component, long long e) {
    const int3 dims = faceDims(g, component);
    const int3 f = coordsIn(dims, e);
    if (!faceInsideSolid(solidMask, g, component, dims, f)) return;
    float velocity = 0.0f, reference = 0.0f;
    int count = 0;
    for (int n = 0; n < 6; ++n) {
        if (n / 2 == component) continue;
        const long long other = neighbourIn(dims, f, e, n);
        if (other < 0 || faceInsideSolid(solidMask, g, component, dims, coordsIn(dims, other))) continue;
        velocity += face[other];
        reference += saved[other];
        ++count;
    }
    if (count == 0) return;
    face[e] = velocity / count;
    saved[e] = reference / count;
}

} // namespace FluidCuda
