// Per-node and per-layer work of the sparse mesher's field over brick storage: the blur step across brick
// borders through the slot table. Neighbours outside the lattice or in inactive bricks are left out, as the
// dense blur leaves out those beyond the lattice.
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

// One blur step of the node at storage address `address`, of the brick in slot address / kBrickNodes with
// links `links`; a neighbour in an inactive brick or beyond the lattice is left out, and a node beyond the
// lattice keeps its value. The neighbours are added in the order sparseBlurBrickLayer adds them.
__device__ __forceinline__ float sparseBlurredNode(const float* in, const SpGrid& g, const BrickLinks& links,
                                                   long long address, float rangeK, float weight) {
    constexpr int kLayerNodes = kBrickSide * kBrickSide;
    const long long brick = address - address % kBrickNodes;
    const int n = static_cast<int>(address % kLayerNodes);
    const int i = n % kBrickSide, j = n / kBrickSide,
              layer = static_cast<int>((address - brick) / kLayerNodes);
    const int3 at =
        make_int3(links.at.x * kBrickSide + i, links.at.y * kBrickSide + j, links.at.z * kBrickSide + layer);
    const float centre = in[address];
    if (at.x >= g.nodes.nx || at.y >= g.nodes.ny || at.z >= g.nodes.nz) return centre;
    // The same node of a brick beside this one (its slot), moved by shift within that brick.
    const auto beside = [&](int side, long long shift) {
        return in[static_cast<long long>(links.side[side]) * kBrickNodes + (address - brick) + shift];
    };
    BlurStep step(centre, rangeK);
    // The two neighbours along one axis (this node's local coordinate `local` and lattice coordinate
    // `global` of `nodes`, `stride` apart in a brick, the bricks beside it on sides `lowSide` and the next).
    const auto addAlong = [&](int local, int global, int nodes, long long stride, int lowSide) {
        if (local > 0)
            step.add(in[address - stride]);
        else if (links.side[lowSide] >= 0)
            step.add(beside(lowSide, (kBrickSide - 1) * stride));
        if (local < kBrickSide - 1) {
            if (global + 1 < nodes) step.add(in[address + stride]);
        } else if (links.side[lowSide + 1] >= 0) {
            step.add(beside(lowSide + 1, -(kBrickSide - 1) * stride));
        }
    };
    addAlong(i, at.x, g.nodes.nx, 1, 0);
    addAlong(j, at.y, g.nodes.ny, kBrickSide, 2);
    addAlong(layer, at.z, g.nodes.nz, kLayerNodes, 4);
    return step.result(weight);
}

// One blur step of layer `layer` (local z) of the brick in storage slot `slot`; a neighbour in an inactive
// brick or beyond the lattice is left out, and nodes beyond the lattice keep their value. The layer's 64
// nodes lie consecutively in storage (a brick's row of eight is too short for vector lanes): the layer is
// set out between the rows beside it in y, and its x neighbours in two arrays shifted by a node with the
// bricks' side columns put in, so that one loop over the layer reads everything at fixed offsets, with no
// test, and runs in vector lanes. Every loop that sets them out runs in lanes too; only the side columns
// are copied one by one.
__device__ __forceinline__ void sparseBlurBrickLayer(const float* __restrict__ in, float* __restrict__ out,
                                                     const SpGrid& g, const BrickLinks& links, int slot,
                                                     int layer, float rangeK, float weight) {
    constexpr int kLayerNodes = kBrickSide * kBrickSide;
    const int i0 = links.at.x * kBrickSide, j0 = links.at.y * kBrickSide, k = links.at.z * kBrickSide + layer;
    const auto layerOf = [&](int brickSlot, int brickLayer) {
        return in + static_cast<long long>(brickSlot) * kBrickNodes +
               static_cast<long long>(brickLayer) * kLayerNodes;
    };
    const float* __restrict__ centre = layerOf(slot, layer);
    float* __restrict__ target =
        out + static_cast<long long>(slot) * kBrickNodes + static_cast<long long>(layer) * kLayerNodes;
    const int left = links.side[0], right = links.side[1], down = links.side[2], up = links.side[3];
    const int belowSlot = layer > 0 ? slot : links.side[4];
    const int aboveSlot = layer < kBrickSide - 1 ? (k + 1 < g.nodes.nz ? slot : -1) : links.side[5];
    const float* __restrict__ below =
        belowSlot >= 0 ? layerOf(belowSlot, (layer + kBrickSide - 1) % kBrickSide) : centre;
    const float* __restrict__ above = aboveSlot >= 0 ? layerOf(aboveSlot, (layer + 1) % kBrickSide) : centre;
    // The layer between its neighbour rows in y (zeros where there is none): node n's y neighbours are
    // nodes n and n + 16 of it, the node itself n + 8.
    float alongY[kLayerNodes + 2 * kBrickSide];
    const float* __restrict__ downRow = down >= 0 ? layerOf(down, layer) + kLayerNodes - kBrickSide : nullptr;
    const float* __restrict__ upRow = up >= 0 ? layerOf(up, layer) : nullptr;
    for (int i = 0; i < kBrickSide; ++i) {
        alongY[i] = downRow ? downRow[i] : 0.0f;
        alongY[kBrickSide + kLayerNodes + i] = upRow ? upRow[i] : 0.0f;
    }
    for (int n = 0; n < kLayerNodes; ++n)
        alongY[kBrickSide + n] = centre[n];
    float beforeX[kLayerNodes], afterX[kLayerNodes];
    for (int n = 0; n < kLayerNodes; ++n) {
        beforeX[n] = alongY[kBrickSide + n - 1];
        afterX[n] = alongY[kBrickSide + n + 1];
    }
    const float* __restrict__ leftLayer = left >= 0 ? layerOf(left, layer) : nullptr;
    const float* __restrict__ rightLayer = right >= 0 ? layerOf(right, layer) : nullptr;
    for (int j = 0; j < kBrickSide; ++j) {
        beforeX[j * kBrickSide] = leftLayer ? leftLayer[j * kBrickSide + kBrickSide - 1] : 0.0f;
        afterX[j * kBrickSide + kBrickSide - 1] = rightLayer ? rightLayer[j * kBrickSide] : 0.0f;
    }
    // Masks (0 or 1) of the neighbours that exist and of the node lying in the lattice, in plain
    // arithmetic so that this loop runs in lanes as well.
    std::int32_t hasBefore[kLayerNodes], hasAfter[kLayerNodes], hasDown[kLayerNodes], hasUp[kLayerNodes];
    std::int32_t inLattice[kLayerNodes];
    const int hasLeft = left >= 0, hasRight = right >= 0, hasDownBrick = down >= 0, hasUpBrick = up >= 0;
    for (int n = 0; n < kLayerNodes; ++n) {
        const int i = n % kBrickSide, j = n / kBrickSide;
        const int xEnd = i == kBrickSide - 1, yEnd = j == kBrickSide - 1;
        hasBefore[n] = (i != 0) | hasLeft;
        hasAfter[n] = ((1 - xEnd) & (i0 + i + 1 < g.nodes.nx)) | (xEnd & hasRight);
        hasDown[n] = (j != 0) | hasDownBrick;
        hasUp[n] = ((1 - yEnd) & (j0 + j + 1 < g.nodes.ny)) | (yEnd & hasUpBrick);
        inLattice[n] = (i0 + i < g.nodes.nx) & (j0 + j < g.nodes.ny) & (k < g.nodes.nz);
    }
    const bool hasBelow = belowSlot >= 0, hasAbove = aboveSlot >= 0;
    for (int n = 0; n < kLayerNodes; ++n) {
        BlurStep step(centre[n], rangeK);
        step.addIf(beforeX[n], hasBefore[n] != 0);
        step.addIf(afterX[n], hasAfter[n] != 0);
        step.addIf(alongY[n], hasDown[n] != 0);
        step.addIf(alongY[n + 2 * kBrickSide], hasUp[n] != 0);
        step.addIf(below[n], hasBelow);
        step.addIf(above[n], hasAbove);
        target[n] =
            keptOrZero(step.result(weight), inLattice[n] != 0) + keptOrZero(centre[n], inLattice[n] == 0);
    }
}
