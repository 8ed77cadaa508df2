// Grid reads of the grid-to-particle update on the shared trilinear rule: the velocity at a point, alone or
// with the gradient of its interpolant (the weights' derivatives over h), and the saved velocity beside it.
#pragma once

#include "solver/core/face_sampling.cuh"
#include "solver/g2p/g2p_vec.cuh"

namespace FluidCuda::g2p {

// The grid velocity at p and its gradient per scene unit: row r is the gradient of component r. Beyond a
// component's last face along an axis the stencil collapses onto that face and the slope across it is 0;
// below the first face it keeps the first two faces and their slope.
struct VelocitySample {
    float3 velocity;
    float3 gradient[3];
};

// One component on its stencil: the value, with WithSlope its slope per cell (else 0), and with a saved
// array the saved value (else 0). The indices and weights are worked out once and serve all three. The
// weight of corner n differentiated along x is +-wy wz (+ at the upper x face), along y +-wx wz, along z
// +-wx wy: products of the same factors the value's weights use.
template <bool WithSlope>
__host__ __device__ __forceinline__ void sampleComponent(const float* face, const float* savedFace,
                                                         const FaceStencil& st, float& value, float3& slope,
                                                         float& savedValue) {
    long long index[8];
    float weight[8];
    stencilIndices(st, index);
    stencilWeights(st, weight);
    const float wx[2] = {1.0f - st.frac[0], st.frac[0]};
    const float wy[2] = {1.0f - st.frac[1], st.frac[1]};
    const float wz[2] = {1.0f - st.frac[2], st.frac[2]};
    value = 0.0f;
    slope = make_float3(0.0f, 0.0f, 0.0f);
    for (int n = 0; n < 8; ++n) {
        const int i = n & 1, j = (n >> 1) & 1, k = n >> 2;
        const float f = face[index[n]];
        value += weight[n] * f;
        if constexpr (WithSlope) {
            const float3 term = make_float3(f * (wy[j] * wz[k]), f * (wx[i] * wz[k]), f * (wx[i] * wy[j]));
            slope.x = i ? slope.x + term.x : slope.x - term.x;
            slope.y = j ? slope.y + term.y : slope.y - term.y;
            slope.z = k ? slope.z + term.z : slope.z - term.z;
        }
    }
    savedValue = 0.0f;
    if (savedFace)
        for (int n = 0; n < 8; ++n)
            savedValue += weight[n] * savedFace[index[n]];
}

// The sample on given stencils; with saved arrays also the trilinear value of those on the same stencils.
// Without WithGradient the gradient is left 0: the update needs it only for APIC and the deformation, and
// the slopes would cost more than the values. The components are written out one by one so that each
// result lands in its own register.
template <bool WithGradient>
__host__ __device__ __forceinline__ VelocitySample sampleOnStencils(const float* const (&faces)[3],
                                                                    const float* const* saved,
                                                                    const StaggeredStencil& stencils,
                                                                    float perCell, float3* savedVelocity) {
    VelocitySample sample;
    float3 slope[3], savedValue;
    sampleComponent<WithGradient>(faces[0], saved ? saved[0] : nullptr, stencils.component[0],
                                  sample.velocity.x, slope[0], savedValue.x);
    sampleComponent<WithGradient>(faces[1], saved ? saved[1] : nullptr, stencils.component[1],
                                  sample.velocity.y, slope[1], savedValue.y);
    sampleComponent<WithGradient>(faces[2], saved ? saved[2] : nullptr, stencils.component[2],
                                  sample.velocity.z, slope[2], savedValue.z);
    for (int component = 0; component < 3; ++component)
        sample.gradient[component] = perCell * slope[component];
    if (savedVelocity) *savedVelocity = savedValue;
    return sample;
}

// One component at kStencilLanes points, without slopes: each lane sums in sampleComponent's order, so it
// gives the same bits as the sample of its point alone; with a saved array also the saved value (else 0).
template <int Component>
__host__ __device__ __forceinline__ void
sampleLanesOfComponent(const float* face, const float* savedFace, const GridP& g,
                       const float (&coordinate)[3][kStencilLanes], float (&value)[kStencilLanes],
                       float (&savedValue)[kStencilLanes]) {
    long long index[8][kStencilLanes];
    float weight[8][kStencilLanes];
    laneStencils<Component>(g, coordinate, index, weight);
    weighLanes(face, index, weight, value);
    if (savedFace)
        weighLanes(savedFace, index, weight, savedValue);
    else
        for (int lane = 0; lane < kStencilLanes; ++lane)
            savedValue[lane] = 0.0f;
}

__host__ __device__ __forceinline__ VelocitySample sampleVelocityGradient(const float* u, const float* v,
                                                                          const float* w, const GridP& g,
                                                                          float3 p) {
    const float* const faces[3] = {u, v, w};
    return sampleOnStencils<true>(faces, nullptr, staggeredStencil(g, p), 1.0f / g.h, nullptr);
}

__host__ __device__ __forceinline__ float3 sampleVelocity(const float* u, const float* v, const float* w,
                                                          const GridP& g, float3 p) {
    const StaggeredStencil st = staggeredStencil(g, p);
    return make_float3(sampleStencil(u, st.component[0]), sampleStencil(v, st.component[1]),
                       sampleStencil(w, st.component[2]));
}

} // namespace FluidCuda::g2p
