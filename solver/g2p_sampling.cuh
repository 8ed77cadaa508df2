// Grid reads of the grid-to-particle update on the shared trilinear rule: the velocity at a point, alone or
// with the gradient of its interpolant (the weights' derivatives over h), and the saved velocity beside it.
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

// The sample on given stencils; with saved arrays also the trilinear value of those on the same stencils.
__host__ __device__ __forceinline__ VelocitySample sampleOnStencils(const float* const (&faces)[3],
                                                                    const float* const* saved,
                                                                    const StaggeredStencil& stencils,
                                                                    float perCell, float3* savedVelocity) {
    VelocitySample sample{};
    for (int component = 0; component < 3; ++component) {
        const FaceStencil& st = stencils.component[component];
        float value = 0.0f, savedValue = 0.0f;
        float3 slope = make_float3(0.0f, 0.0f, 0.0f);
        for (int n = 0; n < 8; ++n) {
            const int3 c = stencilCorner(st, n);
            const long long index = indexIn(st.dims, c.x, c.y, c.z);
            const float f = faces[component][index];
            const float w = stencilWeight(st, n);
            value += w * f;
            if (saved) savedValue += w * saved[component][index];
            slope = slope + f * stencilWeightSlope(st, n);
        }
        axis(sample.velocity, component) = value;
        sample.gradient[component] = perCell * slope;
        if (savedVelocity) axis(*savedVelocity, component) = savedValue;
    }
    return sample;
}

__host__ __device__ __forceinline__ VelocitySample sampleVelocityGradient(const float* u, const float* v,
                                                                          const float* w, const GridP& g,
                                                                          float3 p) {
    const float* const faces[3] = {u, v, w};
    return sampleOnStencils(faces, nullptr, staggeredStencil(g, p), 1.0f / g.h, nullptr);
}

__host__ __device__ __forceinline__ float3 sampleVelocity(const float* u, const float* v, const float* w,
                                                          const GridP& g, float3 p) {
    const StaggeredStencil st = staggeredStencil(g, p);
    return make_float3(sampleStencil(u, st.component[0]), sampleStencil(v, st.component[1]),
                       sampleStencil(w, st.component[2]));
}

} // namespace FluidCuda::g2p
