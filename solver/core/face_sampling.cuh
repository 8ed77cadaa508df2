// The trilinear sampling rule of the staggered grid: the eight faces of one component around a world point
// with their weights, and the clamped cell of a point. The splat and every grid read of particles use it.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/core/grid_layout.cuh"

namespace FluidCuda {

// The eight faces of one component around a point: per axis the lower and upper index and the fraction.
struct FaceStencil {
    int3 dims;
    int lo[3], hi[3];
    float frac[3];
};

// The truncated scaled coordinate clamped to [0, last]; a NaN gives 0. The float form of a large last may
// round up, hence the integer clamp after the conversion.
__host__ __device__ __forceinline__ int clampedIndex(float scaled, int last) {
    const int index = static_cast<int>(clampTo(scaled, 0.0f, static_cast<float>(last)));
    return index < last ? index : last;
}

// One axis of the rule: the scaled coordinate is clamped to [0, last] (a NaN becomes 0), the lower index is
// its truncation, the upper the next one clamped to last, the fraction the remainder clamped to [0, 1].
__host__ __device__ __forceinline__ void stencilAxis(float scaled, int last, int& lo, int& hi, float& frac) {
    const float s = clampTo(scaled, 0.0f, static_cast<float>(last));
    lo = clampedIndex(scaled, last);
    hi = lo < last ? lo + 1 : last;
    frac = clampTo(s - static_cast<float>(lo), 0.0f, 1.0f);
}

// A point in cells from the grid's minimum corner. Every rule below starts from it (the cell of a point
// and the faces around it must agree on where the point lies); one reciprocal serves the three axes.
__host__ __device__ __forceinline__ float3 scaledPoint(const GridP& g, float3 p) {
    const float perCell = 1.0f / g.h;
    return make_float3((p.x - g.ox) * perCell, (p.y - g.oy) * perCell, (p.z - g.oz) * perCell);
}

// A component's faces lie at whole scaled coordinates along its own axis and half way across.
__host__ __device__ __forceinline__ float faceAxisOffset(int component, int axis) {
    return component == axis ? 0.0f : 0.5f;
}

__host__ __device__ __forceinline__ FaceStencil faceStencil(const GridP& g, int component, float3 p) {
    FaceStencil st;
    st.dims = faceDims(g, component);
    const float3 s = scaledPoint(g, p);
    stencilAxis(s.x - faceAxisOffset(component, 0), st.dims.x - 1, st.lo[0], st.hi[0], st.frac[0]);
    stencilAxis(s.y - faceAxisOffset(component, 1), st.dims.y - 1, st.lo[1], st.hi[1], st.frac[1]);
    stencilAxis(s.z - faceAxisOffset(component, 2), st.dims.z - 1, st.lo[2], st.hi[2], st.frac[2]);
    return st;
}

// The stencils of all three components at one point. Along each axis the faces lie either at whole scaled
// coordinates (the axis's own component) or at halves (the other two), so two axis rules per axis serve
// the three components.
struct StaggeredStencil {
    FaceStencil component[3];
};

__host__ __device__ __forceinline__ StaggeredStencil staggeredStencil(const GridP& g, float3 p) {
    StaggeredStencil st;
    const float3 s = scaledPoint(g, p);
    const int cells[3] = {g.nx, g.ny, g.nz};
    for (int a = 0; a < 3; ++a) {
        int wholeLo, wholeHi, halfLo, halfHi;
        float wholeFrac, halfFrac;
        stencilAxis(axisOf(s, a), cells[a], wholeLo, wholeHi, wholeFrac);
        stencilAxis(axisOf(s, a) - 0.5f, cells[a] - 1, halfLo, halfHi, halfFrac);
        for (int c = 0; c < 3; ++c) {
            st.component[c].lo[a] = c == a ? wholeLo : halfLo;
            st.component[c].hi[a] = c == a ? wholeHi : halfHi;
            st.component[c].frac[a] = c == a ? wholeFrac : halfFrac;
        }
    }
    for (int c = 0; c < 3; ++c)
        st.component[c].dims = faceDims(g, c);
    return st;
}

// Corner n of the stencil: bit 0 picks the upper x index, bit 1 the upper y, bit 2 the upper z.
__host__ __device__ __forceinline__ int3 stencilCorner(const FaceStencil& st, int n) {
    return make_int3((n & 1) ? st.hi[0] : st.lo[0], (n & 2) ? st.hi[1] : st.lo[1],
                     (n & 4) ? st.hi[2] : st.lo[2]);
}

__host__ __device__ __forceinline__ float stencilWeight(const FaceStencil& st, int n) {
    return ((n & 1) ? st.frac[0] : 1.0f - st.frac[0]) * ((n & 2) ? st.frac[1] : 1.0f - st.frac[1]) *
           ((n & 4) ? st.frac[2] : 1.0f - st.frac[2]);
}

// The array index of every corner: the lower corner's index plus, per axis, the step to the upper face (0
// where the axis is clamped to one face). One 64-bit product instead of three per corner.
__host__ __device__ __forceinline__ void stencilIndices(const FaceStencil& st, long long (&index)[8]) {
    const long long row = st.dims.x;
    const long long layer = row * st.dims.y;
    const long long base = indexIn(st.dims, st.lo[0], st.lo[1], st.lo[2]);
    const long long stepX = st.hi[0] - st.lo[0];
    const long long stepY = (st.hi[1] - st.lo[1]) * row;
    const long long stepZ = (st.hi[2] - st.lo[2]) * layer;
    for (int n = 0; n < 8; ++n)
        index[n] = base + ((n & 1) ? stepX : 0) + ((n & 2) ? stepY : 0) + ((n & 4) ? stepZ : 0);
}

// The weight of every corner, multiplied in stencilWeight's order so that both give the same bits; the
// products of the x and y weights serve two corners each.
__host__ __device__ __forceinline__ void stencilWeights(const FaceStencil& st, float (&weight)[8]) {
    const float wx[2] = {1.0f - st.frac[0], st.frac[0]};
    const float wy[2] = {1.0f - st.frac[1], st.frac[1]};
    const float wz[2] = {1.0f - st.frac[2], st.frac[2]};
    for (int n = 0; n < 8; ++n)
        weight[n] = wx[n & 1] * wy[(n >> 1) & 1] * wz[n >> 2];
}

// Particles a thread works out side by side: their stencils in lanes, which run as vector lanes on the CPU.
constexpr int kStencilLanes = 16;

// The corner indices and weights of one component's stencil at kStencilLanes points, by the rule of
// staggeredStencil (whole coordinates along the component's axis, halves across it), so that each lane
// gives the same bits as stencilIndices and stencilWeights of that point.
template <int Component>
__host__ __device__ __forceinline__ void
laneStencils(const GridP& g, const float (&coordinate)[3][kStencilLanes],
             long long (&index)[8][kStencilLanes], float (&weight)[8][kStencilLanes]) {
    const float perCell = 1.0f / g.h;
    const float origin[3] = {g.ox, g.oy, g.oz};
    const int cells[3] = {g.nx, g.ny, g.nz};
    for (int lane = 0; lane < kStencilLanes; ++lane) {
        FaceStencil st;
        st.dims = faceDims(g, Component);
        for (int a = 0; a < 3; ++a) {
            const float scaled = (coordinate[a][lane] - origin[a]) * perCell;
            if (a == Component)
                stencilAxis(scaled, cells[a], st.lo[a], st.hi[a], st.frac[a]);
            else
                stencilAxis(scaled - 0.5f, cells[a] - 1, st.lo[a], st.hi[a], st.frac[a]);
        }
        long long corner[8];
        float cornerWeight[8];
        stencilIndices(st, corner);
        stencilWeights(st, cornerWeight);
        for (int n = 0; n < 8; ++n) {
            index[n][lane] = corner[n];
            weight[n][lane] = cornerWeight[n];
        }
    }
}

// The weighted sums of a face array over the lanes' stencils, corner after corner as sampleStencil adds them.
// The corners' values are fetched first, so that the sums run across the lanes side by side.
__host__ __device__ __forceinline__ void weighLanes(const float* face,
                                                    const long long (&index)[8][kStencilLanes],
                                                    const float (&weight)[8][kStencilLanes],
                                                    float (&value)[kStencilLanes]) {
    float corner[8][kStencilLanes];
    for (int n = 0; n < 8; ++n)
        for (int lane = 0; lane < kStencilLanes; ++lane)
            corner[n][lane] = face[index[n][lane]];
    for (int lane = 0; lane < kStencilLanes; ++lane)
        value[lane] = 0.0f;
    for (int n = 0; n < 8; ++n)
        for (int lane = 0; lane < kStencilLanes; ++lane)
            value[lane] += weight[n][lane] * corner[n][lane];
}

// Trilinear value of a face array on its component's stencil, summed in corner order.
__host__ __device__ __forceinline__ float sampleStencil(const float* face, const FaceStencil& st) {
    long long index[8];
    float weight[8];
    stencilIndices(st, index);
    stencilWeights(st, weight);
    float sum = 0.0f;
    for (int n = 0; n < 8; ++n)
        sum += weight[n] * face[index[n]];
    return sum;
}

// Trilinear value of one component's face array at p.
__host__ __device__ __forceinline__ float sampleFace(const float* face, const GridP& g, int component,
                                                     float3 p) {
    return sampleStencil(face, faceStencil(g, component, p));
}

// The cell (i, j, k) holding p with each scaled coordinate clamped to [0, n - 1] first, so it always lies in
// the grid.
__host__ __device__ __forceinline__ int3 clampedCellCoordsOf(const GridP& g, float3 p) {
    const float3 s = scaledPoint(g, p);
    return make_int3(clampedIndex(s.x, g.nx - 1), clampedIndex(s.y, g.ny - 1), clampedIndex(s.z, g.nz - 1));
}

// The index of that cell.
__host__ __device__ __forceinline__ long long clampedCellOf(const GridP& g, float3 p) {
    const int3 c = clampedCellCoordsOf(g, p);
    return cellIndex(g, c.x, c.y, c.z);
}

} // namespace FluidCuda
