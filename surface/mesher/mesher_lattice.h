// The mesher's node lattice, carried as a GridP whose nx, ny, nz count nodes (not cells) and whose h is the
// fine cell size l: node (i, j, k) sits at origin + l (i, j, k); cells are the cubes between 8 nodes.
#pragma once

#include "solver/core/grid.h"

__host__ __device__ __forceinline__ long long latticeNodeCount(const GridP& nodes) {
    return static_cast<long long>(nodes.nx) * nodes.ny * nodes.nz;
}

__host__ __device__ __forceinline__ long long nodeIndex(const GridP& nodes, int i, int j, int k) {
    return (static_cast<long long>(k) * nodes.ny + j) * nodes.nx + i;
}

// Node index back to (i, j, k).
__host__ __device__ __forceinline__ int3 latticeNodeCoords(const GridP& nodes, long long node) {
    return make_int3(static_cast<int>(node % nodes.nx), static_cast<int>(node / nodes.nx % nodes.ny),
                     static_cast<int>(node / (static_cast<long long>(nodes.nx) * nodes.ny)));
}

// (Nx - 1)(Ny - 1)(Nz - 1), 0 when any axis has fewer than 2 nodes.
__host__ __device__ __forceinline__ long long latticeCellCount(const GridP& nodes) {
    if (nodes.nx < 2 || nodes.ny < 2 || nodes.nz < 2) return 0;
    return static_cast<long long>(nodes.nx - 1) * (nodes.ny - 1) * (nodes.nz - 1);
}

// Cell index (k (Ny - 1) + j)(Nx - 1) + i back to (i, j, k).
__host__ __device__ __forceinline__ int3 latticeCellCoords(const GridP& nodes, long long cell) {
    const long long cx = nodes.nx - 1, cy = nodes.ny - 1;
    return make_int3(static_cast<int>(cell % cx), static_cast<int>(cell / cx % cy),
                     static_cast<int>(cell / (cx * cy)));
}

// One expression for every node position, so the corners two cells share are bit-identical.
__host__ __device__ __forceinline__ float3 nodePosition(const GridP& nodes, int i, int j, int k) {
    return make_float3(nodes.ox + nodes.h * static_cast<float>(i), nodes.oy + nodes.h * static_cast<float>(j),
                       nodes.oz + nodes.h * static_cast<float>(k));
}
