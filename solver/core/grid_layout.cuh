// Array layout of the staggered grid for kernels: face arrays per velocity component, element coordinates,
// axis neighbours, face positions and the cells beside a face.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

namespace FluidCuda {

// Components: 0 = u (x velocity), 1 = v (y), 2 = w (z). A component has one more face along its own axis.
__host__ __device__ __forceinline__ int3 faceDims(const GridP& g, int component) {
    return make_int3(g.nx + (component == 0), g.ny + (component == 1), g.nz + (component == 2));
}

__host__ __device__ __forceinline__ long long indexIn(int3 dims, int i, int j, int k) {
    return (static_cast<long long>(k) * dims.y + j) * dims.x + i;
}

__host__ __device__ __forceinline__ long long countOf(int3 dims) {
    return static_cast<long long>(dims.x) * dims.y * dims.z;
}

// index / divisor for 0 <= index < 2^52 and divisor > 0. A GPU divides the integers. On the CPU the double
// quotient, rounded, truncates to the same integer (it could reach the next one only for index + divisor of
// 2^53 or more) and, unlike a 64-bit integer division, runs in vector lanes: it was most of the time of the
// kernels that find their element's coordinates.
__host__ __device__ __forceinline__ long long indexQuotient(long long index, int divisor) {
#if defined(__CUDA_ARCH__)
    return index / divisor;
#else
    return static_cast<long long>(static_cast<double>(index) / static_cast<double>(divisor));
#endif
}

__host__ __device__ __forceinline__ int3 coordsIn(int3 dims, long long index) {
    const long long row = indexQuotient(index, dims.x);
    const long long layer = indexQuotient(row, dims.y);
    return make_int3(static_cast<int>(index - row * dims.x), static_cast<int>(row - layer * dims.y),
                     static_cast<int>(layer));
}

__host__ __device__ __forceinline__ float axisOf(float3 v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// True when one of the two cells a face of the component separates lies in the grid and holds at least
// minCount particles.
__host__ __device__ __forceinline__ bool faceNextToCount(const GridP& g, const std::int32_t* cellCount,
                                                         int component, int3 f, int minCount) {
    const int along = component == 0 ? f.x : (component == 1 ? f.y : f.z);
    const int cells = component == 0 ? g.nx : (component == 1 ? g.ny : g.nz);
    if (along < cells && cellCount[cellIndex(g, f.x, f.y, f.z)] >= minCount) return true;
    return along > 0 &&
           cellCount[cellIndex(g, f.x - (component == 0), f.y - (component == 1), f.z - (component == 2))] >=
               minCount;
}

// World position of face (i, j, k) of a component: on the cell's low side along its own axis, centred
// across.
__host__ __device__ __forceinline__ float3 facePosition(const GridP& g, int component, int i, int j, int k) {
    return make_float3(g.ox + (i + (component == 0 ? 0.0f : 0.5f)) * g.h,
                       g.oy + (j + (component == 1 ? 0.0f : 0.5f)) * g.h,
                       g.oz + (k + (component == 2 ? 0.0f : 0.5f)) * g.h);
}

// The steps from a cell to its six neighbours, in neighbourIn's order (a packed pressure row's bits follow
// it).
struct NeighbourSteps {
    long long step[6];
};

__host__ __device__ __forceinline__ NeighbourSteps neighbourSteps(const GridP& g) {
    const long long line = g.nx, layer = static_cast<long long>(g.nx) * g.ny;
    return NeighbourSteps{{-1, 1, -line, line, -layer, layer}};
}

// Neighbour n (0..5: -x, +x, -y, +y, -z, +z) of element e at f in an array of dims; -1 outside it.
__host__ __device__ __forceinline__ long long neighbourIn(int3 dims, int3 f, long long e, int n) {
    const long long row = dims.x, layer = static_cast<long long>(dims.x) * dims.y;
    switch (n) {
    case 0:
        return f.x > 0 ? e - 1 : -1;
    case 1:
        return f.x < dims.x - 1 ? e + 1 : -1;
    case 2:
        return f.y > 0 ? e - row : -1;
    case 3:
        return f.y < dims.y - 1 ? e + row : -1;
    case 4:
        return f.z > 0 ? e - layer : -1;
    default:
        return f.z < dims.z - 1 ? e + layer : -1;
    }
}

} // namespace FluidCuda
