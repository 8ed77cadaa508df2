// Per-node work of the sparse mesher's field over brick storage: the blur step across brick borders
// through the slot table. Neighbours outside the lattice or in inactive bricks are left out, as the dense
// blur leaves out those beyond the lattice.
#pragma once

#include "surface/mesher/field_shaping.cuh"
#include "surface/sparse/sparse_grid.cuh"

__device__ __forceinline__ float sparseBlurredValue(const float* in, const SpGrid& g, long long address,
                                                    float rangeK, float weight) {
    const int3 at = sparseNodeCoords(g, address);
    BlurStep step(in[address], rangeK);
    if (!insideLattice(g.nodes, at)) return step.centre;
    const auto neighbour = [&](int i, int j, int k) {
        const long long other = sparseNodeAddress(g, i, j, k);
        if (other >= 0) step.add(in[other]);
    };
    neighbour(at.x - 1, at.y, at.z);
    neighbour(at.x + 1, at.y, at.z);
    neighbour(at.x, at.y - 1, at.z);
    neighbour(at.x, at.y + 1, at.z);
    neighbour(at.x, at.y, at.z - 1);
    neighbour(at.x, at.y, at.z + 1);
    return step.result(weight);
}
