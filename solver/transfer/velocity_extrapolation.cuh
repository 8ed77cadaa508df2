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

// Neighbour `other` into a mean of the known ones (marked below `layer`). Selects rather than branches: where
// the liquid's faces end, whether a neighbour counts changes from face to face, and mispredicted branches
// were most of this pass's time.
// Both arrays are read whether the neighbour counts or not, so that a run of faces takes its means as vector
// lanes; a sum that starts at +0 is never -0, so adding 0 leaves it as it was.
__device__ __forceinline__ void addIfKnown(const float* face, const float* mark, long long other, float layer,
                                           float& sum, int& count) {
    const float m = mark[other];
    const float value = face[other];
    const bool known = m != kUnreachedFace && m < layer;
    sum += known ? value : 0.0f;
    count += known ? 1 : 0;
}

// An unreached face with a neighbour marked below `layer` takes the mean of those neighbours and the mark
// `layer`. Neighbours marked in this same pass are still unreached or at `layer` when read, so the pass
// reads only values no thread of it writes.
__device__ __forceinline__ void extendFace(float* face, float* saved, float* mark, int3 dims, int3 f,
                                           long long t, float layer) {
    if (mark[t] != kUnreachedFace) return;
    float sum = 0.0f;
    int count = 0;
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, f, t, n);
        if (other >= 0) addIfKnown(face, mark, other, layer, sum, count);
    }
    if (count == 0) return;
    const float value = sum / static_cast<float>(count);
    face[t] = value;
    if (saved) saved[t] = value;
    mark[t] = layer;
}

// Faces one thread extends, side by side along a row.
constexpr int kFaceRun = 16;

// extendFace over the count faces from f (element e) along its row. The faces between the row's ends have
// both x neighbours, so their means are taken side by side over loads that need no bounds, into values
// kept aside: every face's mean reads the array before any write of the run, as the pass allows. The row's
// end faces take extendFace itself.
__device__ __forceinline__ void extendFaceRun(float* face, float* saved, float* mark, int3 dims, int3 f,
                                              long long e, int count, float layer) {
    // A run known throughout, inside the liquid, reads no more.
    int unreached = 0;
    for (int i = 0; i < count; ++i)
        unreached += mark[e + i] == kUnreachedFace ? 1 : 0;
    if (unreached == 0) return;
    const int first = f.x == 0 ? 1 : 0;
    const int end = f.x + count == dims.x ? count - 1 : count;
    // Steps to the y and z neighbours; the face itself where the grid ends, which is unreached whenever
    // its mean is taken, so it never counts.
    const long long row = dims.x, slab = static_cast<long long>(dims.x) * dims.y;
    const long long across[4] = {f.y > 0 ? -row : 0, f.y < dims.y - 1 ? row : 0, f.z > 0 ? -slab : 0,
                                 f.z < dims.z - 1 ? slab : 0};
    float value[kFaceRun];
    std::int32_t reached[kFaceRun]; // not bool: masks of ints and floats alike run as vector lanes
    for (int i = first; i < end; ++i) {
        const long long at = e + i;
        float sum = 0.0f;
        int known = 0;
        addIfKnown(face, mark, at - 1, layer, sum, known);
        addIfKnown(face, mark, at + 1, layer, sum, known);
        for (const long long step : across)
            addIfKnown(face, mark, at + step, layer, sum, known);
        reached[i] = mark[at] == kUnreachedFace && known > 0;
        value[i] = sum / static_cast<float>(known > 0 ? known : 1);
    }
    for (int i = first; i < end; ++i)
        if (reached[i]) {
            face[e + i] = value[i];
            mark[e + i] = layer;
        }
    if (saved)
        for (int i = first; i < end; ++i)
            if (reached[i]) saved[e + i] = value[i];
    if (first == 1) extendFace(face, saved, mark, dims, f, e, layer);
    if (end < count) extendFace(face, saved, mark, dims, make_int3(f.x + end, f.y, f.z), e + end, layer);
}

} // namespace FluidCuda
