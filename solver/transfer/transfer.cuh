// Per-element work of the particle-to-grid transfer: what a particle gives each of the eight faces around it
// per velocity component, with the optional affine (APIC) term, added by the particle (atomic sums, or plain
// sums where one thread owns the faces) or gathered by the face from the particles of a pool sorted by cell.
#pragma once

#include "solver/core/face_sampling.cuh"

namespace FluidCuda {

__host__ __device__ __forceinline__ float3 xyzOf(float4 v) {
    return make_float3(v.x, v.y, v.z);
}

// How a splat adds to a face: atomically when other threads may add to it at the same time.
enum class FaceSum { Atomic, Owned };

template <FaceSum Sum> __device__ __forceinline__ void addToFace(float* target, float value) {
    if constexpr (Sum == FaceSum::Atomic)
        atomicAdd(target, value);
    else
        *target += value;
}

// What a particle at p gives face c of one component at weight w: w x (velocity + apicRow . (face - p)),
// apicRow being the particle's APIC matrix row for the component, or null.
__device__ __forceinline__ float faceMomentum(const GridP& g, int component, int3 c, float3 p, float velocity,
                                              const float* apicRow, float w) {
    float value = velocity;
    if (apicRow) {
        const float3 f = facePosition(g, component, c.x, c.y, c.z);
        value += apicRow[0] * (f.x - p.x) + apicRow[1] * (f.y - p.y) + apicRow[2] * (f.z - p.z);
    }
    return w * value;
}

// Adds weight x (velocity + apicRow . (face - p)) to each face of the stencil and the weight to its weight
// sum. apicRow is the particle's APIC matrix row for this component, or null. Zero weights add nothing, so
// a non-finite velocity cannot reach faces the particle does not touch.
template <FaceSum Sum>
__device__ __forceinline__ void splatComponent(const GridP& g, int component, const FaceStencil& st, float3 p,
                                               float velocity, const float* apicRow, float* face,
                                               float* weight) {
    long long index[8];
    float cornerWeight[8];
    stencilIndices(st, index);
    stencilWeights(st, cornerWeight);
    for (int n = 0; n < 8; ++n) {
        const float w = cornerWeight[n];
        if (w == 0.0f) continue;
        addToFace<Sum>(&face[index[n]],
                       faceMomentum(g, component, stencilCorner(st, n), p, velocity, apicRow, w));
        addToFace<Sum>(&weight[index[n]], w);
    }
}

// The face and weight sums of the three components.
struct FaceSums {
    float* face[3];
    float* weight[3];
};

// The three components of particle t: apic holds 9 floats per particle (one row per component), or is null.
template <FaceSum Sum>
__device__ __forceinline__ void splatParticle(const GridP& g, float3 p, float4 velocity, const float* apic,
                                              long long t, const FaceSums& sums) {
    const StaggeredStencil st = staggeredStencil(g, p);
    const float* matrix = apic ? apic + 9 * t : nullptr;
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    for (int c = 0; c < 3; ++c)
        splatComponent<Sum>(g, c, st.component[c], p, v[c], matrix ? matrix + 3 * c : nullptr, sums.face[c],
                            sums.weight[c]);
}

// What the splat of the sorted particles reads.
struct SortedSplat {
    const float4* position;
    const float4* velocity;
    const float* apic; // 9 floats per particle, or null
    const std::int32_t* cellStart;
    const std::int32_t* order; // the particle in each sorted slot, or null when the pool is in cell order
    GridP grid;
    FaceSums sums;
};

// The weight a particle gives face index `face` along one axis of its stencil (lower index lo, upper hi, the
// fraction frac): 1 - frac at its lower face, frac at its upper, and none (false) elsewhere. Where the rule
// clamps both to one face the upper weighs 0, which a splat adds nothing for, so one factor is the whole.
__device__ __forceinline__ bool axisWeight(int face, int lo, int hi, float frac, float& weight) {
    weight = face == lo ? 1.0f - frac : frac;
    return face == lo || face == hi;
}

// The sums face `face` of a component gathers from a pool sorted by cell: the particles of the cells whose
// particles can reach it (the cell below it and its own along the component's axis, one either side across
// it; a particle reaches no further, as its clamped cell and its stencil clamp alike), in slot order, each
// adding what splatComponent adds to that face: its weight is the product of the same three axis weights,
// in stencilWeights' order. One thread a face and no atomic, so each sum runs in one order however the
// threads run.
__device__ __forceinline__ void gatherFace(const SortedSplat& in, int component, long long face) {
    const GridP& g = in.grid;
    const int3 dims = faceDims(g, component);
    const int3 at = coordsIn(dims, face);
    const int atAxis[3] = {at.x, at.y, at.z};
    const int cells[3] = {g.nx, g.ny, g.nz};
    int low[3], high[3];
    for (int a = 0; a < 3; ++a) {
        low[a] = atAxis[a] > 0 ? atAxis[a] - 1 : 0;
        const int reach = a == component ? atAxis[a] : atAxis[a] + 1;
        high[a] = reach < cells[a] - 1 ? reach : cells[a] - 1;
    }
    const float3 offset =
        make_float3(faceAxisOffset(component, 0), faceAxisOffset(component, 1), faceAxisOffset(component, 2));
    float momentum = 0.0f, weight = 0.0f;
    for (int k = low[2]; k <= high[2]; ++k)
        for (int j = low[1]; j <= high[1]; ++j) {
            // The cells of a row lie in one run of slots.
            const long long row = cellIndex(g, 0, j, k);
            const std::int32_t end = in.cellStart[row + high[0] + 1];
            for (std::int32_t slot = in.cellStart[row + low[0]]; slot < end; ++slot) {
                const std::int32_t particle = in.order ? in.order[slot] : slot;
                const float3 p = xyzOf(in.position[particle]);
                const float3 s = scaledPoint(g, p);
                int lo, hi;
                float frac, wx, wy, wz;
                stencilAxis(s.z - offset.z, dims.z - 1, lo, hi, frac);
                if (!axisWeight(at.z, lo, hi, frac, wz)) continue;
                stencilAxis(s.y - offset.y, dims.y - 1, lo, hi, frac);
                if (!axisWeight(at.y, lo, hi, frac, wy)) continue;
                stencilAxis(s.x - offset.x, dims.x - 1, lo, hi, frac);
                if (!axisWeight(at.x, lo, hi, frac, wx)) continue;
                const float w = wx * wy * wz;
                if (w == 0.0f) continue;
                const float4 v = in.velocity[particle];
                const float velocity = component == 0 ? v.x : (component == 1 ? v.y : v.z);
                const float* apicRow = in.apic ? in.apic + 9ll * particle + 3 * component : nullptr;
                momentum += faceMomentum(g, component, at, p, velocity, apicRow, w);
                weight += w;
            }
        }
    in.sums.face[component][face] += momentum;
    in.sums.weight[component][face] += weight;
}

// A face's momentum sum over its weight sum; faces no particle reached (weight 1e-8 or less) become 0.
__host__ __device__ __forceinline__ float normalizedFace(float sum, float weight) {
    return weight > 1e-8f ? sum / weight : 0.0f;
}

} // namespace FluidCuda
