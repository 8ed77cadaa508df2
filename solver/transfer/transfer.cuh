// Per-particle work of the particle-to-grid transfer: the splat of one velocity component onto the eight
// faces around the particle, with the optional affine (APIC) term, by atomic sums or, for the particles of
// one cell of a colour, by plain sums.
#pragma once

#include "solver/core/block_colours.cuh"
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
        float value = velocity;
        if (apicRow) {
            const int3 c = stencilCorner(st, n);
            const float3 f = facePosition(g, component, c.x, c.y, c.z);
            value += apicRow[0] * (f.x - p.x) + apicRow[1] * (f.y - p.y) + apicRow[2] * (f.z - p.z);
        }
        addToFace<Sum>(&face[index[n]], w * value);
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

// The stencils of the particles a thread splats side by side are worked out in lanes; then they are added
// to the faces particle after particle, corner after corner, as splatComponent adds them, so every face's
// sum runs in the same order.
template <int Component>
__device__ __forceinline__ void splatLanesOfComponent(const SortedSplat& in,
                                                      const float (&coordinate)[3][kStencilLanes],
                                                      const float (&velocity)[kStencilLanes], int count) {
    long long index[8][kStencilLanes];
    float weight[8][kStencilLanes];
    laneStencils<Component>(in.grid, coordinate, index, weight);
    float* face = in.sums.face[Component];
    float* faceWeight = in.sums.weight[Component];
    for (int lane = 0; lane < count; ++lane)
        for (int n = 0; n < 8; ++n) {
            const float w = weight[n][lane];
            if (w == 0.0f) continue;
            face[index[n][lane]] += w * velocity[lane];
            faceWeight[index[n][lane]] += w;
        }
}

// Up to kStencilLanes particles without an affine term; lanes past count repeat the first particle and add
// nothing.
__device__ __forceinline__ void splatLanes(const SortedSplat& in,
                                           const std::int32_t (&particle)[kStencilLanes], int count) {
    float coordinate[3][kStencilLanes], velocity[3][kStencilLanes];
    for (int lane = 0; lane < kStencilLanes; ++lane) {
        const std::int32_t q = particle[lane < count ? lane : 0];
        const float4 p = in.position[q], v = in.velocity[q];
        coordinate[0][lane] = p.x;
        coordinate[1][lane] = p.y;
        coordinate[2][lane] = p.z;
        velocity[0][lane] = v.x;
        velocity[1][lane] = v.y;
        velocity[2][lane] = v.z;
    }
    splatLanesOfComponent<0>(in, coordinate, velocity[0], count);
    splatLanesOfComponent<1>(in, coordinate, velocity[1], count);
    splatLanesOfComponent<2>(in, coordinate, velocity[2], count);
}

// Thread t of a colour: the particles of its block's rows (its cells in index order, each cell's in sorted
// order), in groups of lanes across the cells; with the affine term one particle at a time.
__device__ __forceinline__ void splatBlockOfColour(const SortedSplat& in, const BlockColour& colour,
                                                   long long t) {
    const GridP& g = in.grid;
    const int3 corner = blockCorner(colour, t);
    if (!in.order) prefetchBlockParticles(in.cellStart, g, colour, t + 1, in.position, in.velocity);
    std::int32_t lanes[kStencilLanes];
    int count = 0;
    for (int row = 0; row < kBlockRows; ++row) {
        const int2 slots = blockRowSlots(in.cellStart, g, corner, row);
        for (std::int32_t slot = slots.x; slot < slots.y; ++slot) {
            const std::int32_t particle = in.order ? in.order[slot] : slot;
            if (in.apic) {
                splatParticle<FaceSum::Owned>(g, xyzOf(in.position[particle]), in.velocity[particle], in.apic,
                                              particle, in.sums);
                continue;
            }
            lanes[count++] = particle;
            if (count == kStencilLanes) {
                splatLanes(in, lanes, count);
                count = 0;
            }
        }
    }
    if (count > 0) splatLanes(in, lanes, count);
}

// A face's momentum sum over its weight sum; faces no particle reached (weight 1e-8 or less) become 0.
__host__ __device__ __forceinline__ float normalizedFace(float sum, float weight) {
    return weight > 1e-8f ? sum / weight : 0.0f;
}

} // namespace FluidCuda
