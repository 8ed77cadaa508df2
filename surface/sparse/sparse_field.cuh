// Per-row work of the sparse mesher's field over brick storage: the blur step across brick borders
// through the slot table. Neighbours outside the lattice or in inactive bricks are left out, as the dense
// blur leaves out those beyond the lattice.
#pragma once

#include "surface/mesher/field_shaping.cuh"
#include "surface/sparse/sparse_grid.cuh"

// An active brick's place and the slots of the six bricks beside it (-x, +x, -y, +y, -z, +z; -1 for an
// inactive brick or none), found once per pass so that each blur pass's rows look up no slot table.
struct BrickLinks {
    int3 at;
    std::int32_t side[6];
};

__device__ __forceinline__ BrickLinks brickLinks(const SpGrid& g, int slot) {
    const int3 at = brickCoords(g, g.slotBricks[slot]);
    const auto slotAt = [&](int bi, int bj, int bk) {
        const bool inGrid = bi >= 0 && bj >= 0 && bk >= 0 && bi < g.bx && bj < g.by && bk < g.bz;
        return inGrid ? g.slots[brickIndex(g, bi, bj, bk)] : -1;
    };
    return BrickLinks{at,
                      {slotAt(at.x - 1, at.y, at.z), slotAt(at.x + 1, at.y, at.z),
                       slotAt(at.x, at.y - 1, at.z), slotAt(at.x, at.y + 1, at.z),
                       slotAt(at.x, at.y, at.z - 1), slotAt(at.x, at.y, at.z + 1)}};
}

// Storage address of the row beside row (j, k) of a brick, one step along y (dk 0) or z (dj 0), in the
// brick itself or the one beside it; -1 when that row lies beyond the lattice or in an inactive brick.
__device__ __forceinline__ long long besideRow(const SpGrid& g, const BrickLinks& links, int slot, int j,
                                               int k, int dj, int dk) {
    const int nj = j + dj, nk = k + dk;
    if (nj < 0 || nk < 0 || nj >= g.nodes.ny || nk >= g.nodes.nz) return -1;
    const bool sameBrick = nj / kBrickSide == j / kBrickSide && nk / kBrickSide == k / kBrickSide;
    const int side = dj < 0 ? 2 : dj > 0 ? 3 : dk < 0 ? 4 : 5;
    const int neighbour = sameBrick ? slot : links.side[side];
    return neighbour >= 0 ? brickRowAddress(neighbour, nj, nk) : -1;
}

// One blur step of the brick row `row` (local y + 8 local z) of storage slot `slot`; a neighbour in an
// inactive brick or beyond the lattice is left out, and nodes beyond the lattice keep their value. The row's
// x neighbours across the brick's ends are copied beside it first, so the loop over its nodes reads them at
// fixed offsets. A brick beside the row's last node exists only when the row fills the brick.
__device__ __forceinline__ void sparseBlurBrickRow(const float* __restrict__ in, float* __restrict__ out,
                                                   const SpGrid& g, const BrickLinks& links, int slot,
                                                   int row, float rangeK, float weight) {
    const int i0 = links.at.x * kBrickSide;
    const int j = links.at.y * kBrickSide + row % kBrickSide, k = links.at.z * kBrickSide + row / kBrickSide;
    const long long address = brickRowAddress(slot, j, k);
    const float* centre = in + address;
    float* __restrict__ target = out + address;
    const bool rowInLattice = j < g.nodes.ny && k < g.nodes.nz;
    const int leftSlot = links.side[0], rightSlot = links.side[1];
    const long long down = besideRow(g, links, slot, j, k, -1, 0), up = besideRow(g, links, slot, j, k, 1, 0);
    const long long below = besideRow(g, links, slot, j, k, 0, -1),
                    above = besideRow(g, links, slot, j, k, 0, 1);
    float extended[kBrickSide + 2];
    extended[0] = leftSlot >= 0 ? in[brickRowAddress(leftSlot, j, k) + kBrickSide - 1] : 0.0f;
    for (int n = 0; n < kBrickSide; ++n)
        extended[n + 1] = centre[n];
    extended[kBrickSide + 1] = rightSlot >= 0 ? in[brickRowAddress(rightSlot, j, k)] : 0.0f;
    const BlurRows rows{extended + 1,
                        down >= 0 ? in + down : centre,
                        up >= 0 ? in + up : centre,
                        below >= 0 ? in + below : centre,
                        above >= 0 ? in + above : centre,
                        down >= 0,
                        up >= 0,
                        below >= 0,
                        above >= 0};
    // Nodes of the row inside the lattice; the loop's count is left to run time, so that it runs in vector
    // lanes instead of being unrolled into eight scalar nodes.
    const int count = rowInLattice ? min(g.nodes.nx - i0, kBrickSide) : 0;
    const bool hasBefore = leftSlot >= 0, hasAfter = rightSlot >= 0;
    for (int n = 0; n < count; ++n)
        target[n] = blurredRowNode(rows, n, n - 1, n + 1, n > 0 || hasBefore, n + 1 < count || hasAfter,
                                   rangeK, weight);
    for (int n = count; n < kBrickSide; ++n)
        target[n] = centre[n];
}
