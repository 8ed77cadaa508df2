// Per-layer work of the sparse mesher's field over brick storage: the blur step across brick borders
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

// One blur step of layer `layer` (local z) of the brick in storage slot `slot`; a neighbour in an inactive
// brick or beyond the lattice is left out, and nodes beyond the lattice keep their value. The layer's 64
// nodes lie consecutively in storage (a brick's row of eight is too short for vector lanes): their
// neighbours across the brick's sides, and which of them exist, are set out in arrays beside them first, so
// that one loop over the layer reads everything at fixed offsets, with no test, and runs in vector lanes.
__device__ __forceinline__ void sparseBlurBrickLayer(const float* __restrict__ in, float* __restrict__ out,
                                                     const SpGrid& g, const BrickLinks& links, int slot,
                                                     int layer, float rangeK, float weight) {
    constexpr int kLayerNodes = kBrickSide * kBrickSide;
    const int i0 = links.at.x * kBrickSide, j0 = links.at.y * kBrickSide, k = links.at.z * kBrickSide + layer;
    const auto layerOf = [&](int brickSlot, int brickLayer) {
        return in + static_cast<long long>(brickSlot) * kBrickNodes +
               static_cast<long long>(brickLayer) * kLayerNodes;
    };
    const float* centre = layerOf(slot, layer);
    float* __restrict__ target =
        out + static_cast<long long>(slot) * kBrickNodes + static_cast<long long>(layer) * kLayerNodes;
    const int left = links.side[0], right = links.side[1], down = links.side[2], up = links.side[3];
    const int belowSlot = layer > 0 ? slot : links.side[4];
    const int aboveSlot = layer < kBrickSide - 1 ? (k + 1 < g.nodes.nz ? slot : -1) : links.side[5];
    const float* below = belowSlot >= 0 ? layerOf(belowSlot, (layer + kBrickSide - 1) % kBrickSide) : centre;
    const float* above = aboveSlot >= 0 ? layerOf(aboveSlot, (layer + 1) % kBrickSide) : centre;
    // Per node: its neighbours along x and y, and masks (0 or -1) of those that exist, of the z neighbours'
    // and of the node lying in the lattice.
    float beforeX[kLayerNodes], afterX[kLayerNodes], beforeY[kLayerNodes], afterY[kLayerNodes];
    std::int32_t hasBefore[kLayerNodes], hasAfter[kLayerNodes], hasDown[kLayerNodes], hasUp[kLayerNodes];
    std::int32_t inLattice[kLayerNodes];
    for (int n = 0; n < kLayerNodes; ++n) {
        const int i = n % kBrickSide, j = n / kBrickSide;
        const bool xStart = i == 0, xEnd = i == kBrickSide - 1, yStart = j == 0, yEnd = j == kBrickSide - 1;
        beforeX[n] = !xStart ? centre[n - 1] : left >= 0 ? layerOf(left, layer)[n + kBrickSide - 1] : 0.0f;
        afterX[n] = !xEnd ? centre[n + 1] : right >= 0 ? layerOf(right, layer)[n - kBrickSide + 1] : 0.0f;
        beforeY[n] = !yStart     ? centre[n - kBrickSide]
                     : down >= 0 ? layerOf(down, layer)[n + kLayerNodes - kBrickSide]
                                 : 0.0f;
        afterY[n] = !yEnd     ? centre[n + kBrickSide]
                    : up >= 0 ? layerOf(up, layer)[n - kLayerNodes + kBrickSide]
                              : 0.0f;
        hasBefore[n] = !xStart || left >= 0;
        hasAfter[n] = !xEnd ? i0 + i + 1 < g.nodes.nx : right >= 0;
        hasDown[n] = !yStart || down >= 0;
        hasUp[n] = !yEnd ? j0 + j + 1 < g.nodes.ny : up >= 0;
        inLattice[n] = i0 + i < g.nodes.nx && j0 + j < g.nodes.ny && k < g.nodes.nz;
    }
    const bool hasBelow = belowSlot >= 0, hasAbove = aboveSlot >= 0;
    for (int n = 0; n < kLayerNodes; ++n) {
        BlurStep step(centre[n], rangeK);
        step.addIf(beforeX[n], hasBefore[n] != 0);
        step.addIf(afterX[n], hasAfter[n] != 0);
        step.addIf(beforeY[n], hasDown[n] != 0);
        step.addIf(afterY[n], hasUp[n] != 0);
        step.addIf(below[n], hasBelow);
        step.addIf(above[n], hasAbove);
        target[n] =
            keptOrZero(step.result(weight), inLattice[n] != 0) + keptOrZero(centre[n], inLattice[n] == 0);
    }
}
