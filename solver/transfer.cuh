// Per-particle work of the particle-to-grid transfer: the splat of one velocity component onto the eight
// faces around the particle, with the optional affine (APIC) term.
#pragma once

#include "solver/face_sampling.cuh"
#include "solver/gather_record.h"
#include "solver/particle_sort.cuh"

namespace FluidCuda {

__host__ __device__ __forceinline__ float3 xyzOf(float4 v) {
    return make_float3(v.x, v.y, v.z);
}

// Adds weight x (velocity + apicRow . (face - p)) to each face and the weight to its weight sum. apicRow is
// the particle's APIC matrix row for this component, or null. Zero weights add nothing, so a non-finite
// velocity cannot reach faces the particle does not touch.
__device__ __forceinline__ void splatComponent(const GridP& g, int component, float3 p, float velocity,
                                               const float* apicRow, float* face, float* weight) {
    const FaceStencil st = faceStencil(g, component, p);
    for (int n = 0; n < 8; ++n) {
        const float w = stencilWeight(st, n);
        if (w == 0.0f) continue;
        const int3 c = stencilCorner(st, n);
        float value = velocity;
        if (apicRow) {
            const float3 f = facePosition(g, component, c.x, c.y, c.z);
            value += apicRow[0] * (f.x - p.x) + apicRow[1] * (f.y - p.y) + apicRow[2] * (f.z - p.z);
        }
        const long long index = indexIn(st.dims, c.x, c.y, c.z);
        atomicAdd(&face[index], w * value);
        atomicAdd(&weight[index], w);
    }
}

// The gather's record of a particle for one component: its stencil, taken once per substep.
__device__ __forceinline__ GatherRecord gatherRecord(const FaceStencil& st, float velocity,
                                                     std::int32_t particle) {
    GatherRecord r;
    for (int a = 0; a < 3; ++a) {
        r.lo[a] = st.lo[a];
        r.frac[a] = st.frac[a];
    }
    r.velocity = velocity;
    r.particle = particle;
    return r;
}

// The share of face index `face` along one axis, by the rule of the splat: the lower face takes 1 - frac,
// the upper frac, and where the stencil is clamped to one face (last) that face takes both.
__device__ __forceinline__ float axisShare(const GatherRecord& r, int axis, int last, int face) {
    const int lo = r.lo[axis];
    const float frac = r.frac[axis];
    const int hi = lo < last ? lo + 1 : last;
    return (lo == face ? 1.0f - frac : 0.0f) + (hi == face ? frac : 0.0f);
}

// What the gather of one face reads: the sorted particles' records and where each half cell's begin, the
// positions for the affine term, and the grid.
struct FaceGather {
    const float4* position;
    const float* apic; // 9 floats per particle, or null
    const std::int32_t* cellStart;
    const GatherRecord* records; // the component's
    GridP grid;
};

// The momentum and weight sums of face f of a component: the splat's sums, taken from the particles that
// can reach the face. Those fill a block four half cells wide along each axis: from one cell below the
// face to one above along the component's own axis, from half a cell below the face's lower neighbour to
// half a cell above its upper one across it. Half cells along x are neighbours in the sorted order, so
// each (y, z) row of the block is one run of slots, and the rows run in slot order: an empty span from
// the first row's start to the last row's end means no particle is near. Zero weights add nothing, as in
// the splat.
__device__ __forceinline__ void gatherFace(const FaceGather& in, int component, int3 f, float& momentum,
                                           float& weight) {
    const GridP& g = in.grid;
    const int3 dims = faceDims(g, component);
    const int3 halves = halfCellDims(g);
    const int last[3] = {halves.x - 1, halves.y - 1, halves.z - 1};
    const int face[3] = {f.x, f.y, f.z};
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        const int lower = component == a ? 2 * face[a] - 2 : 2 * face[a] - 1;
        from[a] = lower > 0 ? lower : 0;
        to[a] = lower + 3 < last[a] ? lower + 3 : last[a];
    }
    momentum = 0.0f;
    weight = 0.0f;
    if (in.cellStart[indexIn(halves, from[0], from[1], from[2])] ==
        in.cellStart[indexIn(halves, to[0], to[1], to[2]) + 1])
        return;
    const float3 position = facePosition(g, component, f.x, f.y, f.z);
    float sum = 0.0f, weightSum = 0.0f;
    for (int k = from[2]; k <= to[2]; ++k)
        for (int j = from[1]; j <= to[1]; ++j) {
            const std::int32_t end = in.cellStart[indexIn(halves, to[0], j, k) + 1];
            for (std::int32_t slot = in.cellStart[indexIn(halves, from[0], j, k)]; slot < end; ++slot) {
                const GatherRecord& r = in.records[slot];
                const float w = axisShare(r, 0, dims.x - 1, f.x) * axisShare(r, 1, dims.y - 1, f.y) *
                                axisShare(r, 2, dims.z - 1, f.z);
                if (w == 0.0f) continue;
                float value = r.velocity;
                if (in.apic) {
                    const float3 p = xyzOf(in.position[r.particle]);
                    const float* row = in.apic + 9 * static_cast<long long>(r.particle) + 3 * component;
                    value += row[0] * (position.x - p.x) + row[1] * (position.y - p.y) +
                             row[2] * (position.z - p.z);
                }
                sum += w * value;
                weightSum += w;
            }
        }
    momentum = sum;
    weight = weightSum;
}

// A face's momentum sum over its weight sum; faces no particle reached (weight 1e-8 or less) become 0.
__host__ __device__ __forceinline__ float normalizedFace(float sum, float weight) {
    return weight > 1e-8f ? sum / weight : 0.0f;
}

} // namespace FluidCuda
