// SpGrid: the sparse mesher's lattice as its kernels receive it. The dense node lattice is cut into bricks
// of 8 x 8 x 8 nodes; only active bricks own storage, 512 floats per field in slot order (x fastest).
#pragma once

#include "surface/mesher/mesher_lattice.h"

#include <cstdint>

constexpr int kBrickSide = 8;
constexpr int kBrickNodes = kBrickSide * kBrickSide * kBrickSide;

struct SpGrid {
    GridP nodes;                    // the dense lattice: node counts over the full height, h = fine cell l
    int bx, by, bz;                 // bricks per axis, ceil(N / 8)
    const std::int32_t* slots;      // per brick: storage slot, -1 inactive
    const std::int32_t* slotBricks; // per slot: brick index
    std::int32_t active;            // slots in use
};

__host__ __device__ __forceinline__ long long brickGridCount(const SpGrid& g) {
    return static_cast<long long>(g.bx) * g.by * g.bz;
}

__host__ __device__ __forceinline__ long long brickIndex(const SpGrid& g, int bi, int bj, int bk) {
    return (static_cast<long long>(bk) * g.by + bj) * g.bx + bi;
}

__host__ __device__ __forceinline__ int3 brickCoords(const SpGrid& g, long long brick) {
    return make_int3(static_cast<int>(brick % g.bx), static_cast<int>(brick / g.bx % g.by),
                     static_cast<int>(brick / (static_cast<long long>(g.bx) * g.by)));
}

// Storage address of the first node of the brick row holding lattice row (j, k), in the brick of `slot`:
// the row's eight nodes follow it.
__host__ __device__ __forceinline__ long long brickRowAddress(int slot, int j, int k) {
    return static_cast<long long>(slot) * kBrickNodes +
           ((k % kBrickSide) * kBrickSide + j % kBrickSide) * kBrickSide;
}

// Storage address of node (i, j, k), or -1 when the node lies outside the lattice or in an inactive brick.
__device__ __forceinline__ long long sparseNodeAddress(const SpGrid& g, int i, int j, int k) {
    if (i < 0 || j < 0 || k < 0 || i >= g.nodes.nx || j >= g.nodes.ny || k >= g.nodes.nz) return -1;
    const int slot = g.slots[brickIndex(g, i / kBrickSide, j / kBrickSide, k / kBrickSide)];
    if (slot < 0) return -1;
    return brickRowAddress(slot, j, k) + i % kBrickSide;
}

// The lattice node a storage address holds (it may lie beyond the lattice in the last brick of an axis).
__device__ __forceinline__ int3 sparseNodeCoords(const SpGrid& g, long long address) {
    const int3 brick = brickCoords(g, g.slotBricks[address / kBrickNodes]);
    const int local = static_cast<int>(address % kBrickNodes);
    return make_int3(brick.x * kBrickSide + local % kBrickSide,
                     brick.y * kBrickSide + local / kBrickSide % kBrickSide,
                     brick.z * kBrickSide + local / (kBrickSide * kBrickSide));
}

__device__ __forceinline__ bool insideLattice(const GridP& nodes, int3 at) {
    return at.x < nodes.nx && at.y < nodes.ny && at.z < nodes.nz;
}

// The sparse storage's node values and attributes (attribute null: 0), as the march reads them. Only
// nodes of active bricks are read: the march takes no cell with a corner elsewhere.
struct SparseCellNodes {
    const float* field;
    const float* attribute;
    SpGrid grid;

    __device__ __forceinline__ void read(int i, int j, int k, float& value, float& nodeAttribute) const {
        const long long address = sparseNodeAddress(grid, i, j, k);
        value = field[address];
        nodeAttribute = attribute ? attribute[address] : 0.0f;
    }
};
