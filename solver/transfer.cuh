// Per-particle work of the particle-to-grid transfer: the splat of one velocity component onto the eight
// faces around the particle, with the optional affine (APIC) term.
#pragma once

#include "solver/face_sampling.cuh"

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

// A face's momentum sum over its weight sum; faces no particle reached (weight 1e-8 or less) become 0.
__host__ __device__ __forceinline__ float normalizedFace(float sum, float weight) {
    return weight > 1e-8f ? sum / weight : 0.0f;
}

} // namespace FluidCuda
