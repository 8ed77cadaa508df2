// Per-cell work of the sparse march: which cells of the active bricks it takes.
#pragma once

#include "surface/mesher/marching_tets.cuh"
#include "surface/sparse/sparse_grid.cuh"

// True when all eight corners of the cell whose lowest corner is stored at `address` are nodes of active
// bricks and the surface crosses it (cellCrossesIso), so that the march takes only such cells. Cells with a
// corner elsewhere are not marched: an inactive brick's values are unknown, and inside the liquid, where the
// active region ends short of the interior, reading them as empty would mesh the region's inner boundary.
// The corners of a cell inside its brick lie at fixed offsets of the address; only the cells on a brick's
// upper sides look their corners up in the slot table.
__device__ __forceinline__ bool sparseCellCrosses(const SpGrid& g, const float* field, long long address,
                                                  int3 at, float iso, bool closedWalls) {
    const int local = static_cast<int>(address % kBrickNodes);
    const bool insideBrick = local % kBrickSide < kBrickSide - 1 &&
                             local / kBrickSide % kBrickSide < kBrickSide - 1 &&
                             local / (kBrickSide * kBrickSide) < kBrickSide - 1;
    bool above = false, below = false;
    for (int c = 0; c < 8; ++c) {
        const int3 o = cubeCornerOffset(c);
        const long long corner = insideBrick ? address + o.x + kBrickSide * (o.y + kBrickSide * o.z)
                                             : sparseNodeAddress(g, at.x + o.x, at.y + o.y, at.z + o.z);
        if (corner < 0) return false;
        const float value = field[corner];
        above = above || value >= iso;
        below = below || value < iso;
    }
    return cellCrossesIso(above, below, g.nodes, at.x, at.y, at.z, closedWalls);
}
