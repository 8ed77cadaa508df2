// Grid reads of the grid-to-particle update on the shared trilinear rule: the velocity at a point, alone or
// with the gradient of its interpolant (the weights' derivatives over h).
#pragma once

#include "solver/face_sampling.cuh"
#include "solver/g2p_vec.cuh"

namespace FluidCuda::g2p {

// The weight of stencil corner n differentiated along each scaled axis.
__host__ __device__ __forceinline__ float3 stencilWeightSlope(const FaceStencil& st, int n) {
    const float wx = (n & 1) ? st.frac[0] : 1.0f - st.frac[0];
    const float wy = (n & 2) ? st.frac[1] : 1.0f - st.frac[1];
    const float wz = (n & 4) ? st.frac[2] : 1.0f - st.frac[2];
    const float dx = (n & 1) ? 1.0f : -1.0f, dy = (n & 2) ? 1.0f : -1.0f, dz = (n & 4) ? 1.0f : -1.0f;
    return make_float3(dx * wy * wz, wx * dy * wz, wx * wy * dz);
}

// The grid velocity at p and its gradient per scene unit: row r is the gradient of component r. Where the
// stencil is clamped to one face the slope across it is 0.
struct VelocitySample {
    float3 velocity;
    float3 gradient[3];
};

__host__ __device__ __forceinline__ VelocitySample sampleVelocityGradient(const float* u, const float* v,
                                                                          const float* w, const GridP& g,
                                                                          float3 p) {
    const float* faces[3] = {u, v, w};
    VelocitySample sample{};
    for (int component = 0; component < 3; ++component) {
        const FaceStencil st = faceStencil(g, component, p);
        float value = 0.0f;
        float3 slope = make_float3(0.0f, 0.0f, 0.0f);
        for (int n = 0; n < 8; ++n) {
            const int3 c = stencilCorner(st, n);
            const float f = faces[component][indexIn(st.dims, c.x, c.y, c.z)];
            value += stencilWeight(st, n) * f;
            slope = slope + f * stencilWeightSlope(st, n);
        }
        axis(sample.velocity, component) = value;
        sample.gradient[component] = (1.0f / g.h) * slope;
    }
    return sample;
}

__host__ __device__ __forceinline__ float3 sampleVelocity(const float* u, const float* v, const float* w,
                                                          const GridP& g, float3 p) {
    return make_float3(sampleFace(u, g, 0, p), sampleFace(v, g, 1, p), sampleFace(w, g, 2, p));
}

} // namespace FluidCuda::g2p
