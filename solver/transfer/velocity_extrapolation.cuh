// Per-face work of the velocity extrapolation: a face beside a liquid cell is known; an unknown face of a
// later layer takes the mean of its known neighbours of the same component and of the layers before.
#pragma once

#include "solver/core/grid_layout.cuh"
#include "solver/pressure/pressure.cuh"

namespace FluidCuda {

// Layer marks kept in a float scratch array per component: 0 known, n > 0 reached by layer n.
constexpr float kUnreachedFace = -1.0f;

// 0 when one of the two cells the face separates lies in the grid and is a pressure cell, else unreached.
__device__ __forceinline__ float faceLayerMark(const GridP& g, const PressureCells& in, int component,
                                               int3 f) {
    const int along = component == 0 ? f.x : (component == 1 ? f.y : f.z);
    const int cells = component == 0 ? g.nx : (component == 1 ? g.ny : g.nz);
    if (along < cells && isPressureCell(in, cellIndex(g, f.x, f.y, f.z))) return 0.0f;
    if (along > 0 && isPressureCell(in, cellIndex(g, f.x - (component == 0), f.y - (component == 1),
                                                  f.z - (component == 2))))
        return 0.0f;
    return kUnreachedFace;
}

// An unreached face with a neighbour marked below `layer` takes the mean of those neighbours and the mark
// `layer`. Neighbours marked in this same pass are still unreached or at `layer` when read, so the pass
// reads only values no thread of it writes.
__device__ __forceinline__ void extendFace(float* face, float* saved, float* mark, int3 dims, int3 f,
                                           long long t, float layer) {
    if (mark[t] != kUnreachedFace) return;
    float sum = 0.0f;
    int count = 0;
    // Selects rather than branches: where the liquid's faces end, whether a neighbour counts changes from
    // face to face, and mispredicted branches were most of this pass's time.
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, f, t, n);
        if (other < 0) continue;
        const float m = mark[other];
        const bool known = m != kUnreachedFace && m < layer;
        sum = known ? sum + face[other] : sum;
        count += known ? 1 : 0;
    }
    if (count == 0) return;
    const float value = sum / static_cast<float>(count);
    face[t] = value;
    if (saved) saved[t] = value;
    mark[t] = layer;
}

} // namespace FluidCuda
