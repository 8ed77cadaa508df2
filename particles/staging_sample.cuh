// Per-particle work of the display sample (kStage): the keep test on the stable key, the display value by
// colour mode, the tag byte, and the cluster and wet-map overrides.
#pragma once

#include "particles/staging.h"
#include "particles/staging_cluster.cuh"
#include "solver/core/clamp.cuh"
#include "solver/core/face_sampling.cuh"
#include "solver/g2p/g2p_vec.cuh"
#include "solver/pool/particle_flags.h"
#include "solver/core/cell_sampling.cuh"

#include <cstdint>

namespace FluidCuda {

struct StageInputs {
    const float4* position;
    const float4* velocity;
    const std::uint32_t* flags; // may be null
    const float4* clusterRest;  // read only with cluster.useRest
    int live;
    int count;       // most particles to stage
    float keepRatio; // keep a particle whose |velocity w| is at most this
    float hideSlowerThan;
    int mode; // StageDisplayMode
    GridP grid;
    const float* faceU;
    const float* faceV;
    const float* faceW;
    const float* density;
    const float* wetMap; // null unless shown and sized to the grid
    ClusterDisplay cluster;
    std::int32_t* counter;
    float4* staged;
    float4* stagedVelocity; // optional outputs
    std::uint8_t* stagedTags;
};

// |curl u| from central differences of the interpolated faces half a cell either side of p.
__device__ __forceinline__ float vorticityAt(const StageInputs& in, float3 p) {
    const GridP& g = in.grid;
    const float* faces[3] = {in.faceU, in.faceV, in.faceW};
    // d(component)/d(axis) at p.
    const auto slope = [&](int component, int axis) {
        float3 ahead = p, behind = p;
        g2p::axis(ahead, axis) += 0.5f * g.h;
        g2p::axis(behind, axis) -= 0.5f * g.h;
        const float* face = faces[component];
        return (sampleFace(face, g, component, ahead) - sampleFace(face, g, component, behind)) / g.h;
    };
    const float cx = slope(2, 1) - slope(1, 2);
    const float cy = slope(0, 2) - slope(2, 0);
    const float cz = slope(1, 0) - slope(0, 1);
    return sqrtf(cx * cx + cy * cy + cz * cz);
}

__device__ __forceinline__ float displayValue(const StageInputs& in, float4 p, float speed) {
    const float3 at = make_float3(p.x, p.y, p.z);
    switch (in.mode) {
    case kDisplayHeat:
        return p.w;
    case kDisplayVorticity:
        return vorticityAt(in, at);
    case kDisplayDensity:
        return in.density[clampedCellOf(in.grid, at)] / 8.0f;
    case kDisplaySparseness:
        return clampTo(1.0f - in.density[clampedCellOf(in.grid, at)] / 2.4f, 0.0f, 1.0f);
    default:
        return speed;
    }
}

// The whitewater tag of the flags word; without flags a class of the interpolated density.
__device__ __forceinline__ std::uint8_t stagedTag(const StageInputs& in, float4 p, long long particle) {
    if (in.flags) return static_cast<std::uint8_t>(flagsTag(in.flags[particle]));
    const float d = sampleCellGrid(CellGrid{in.density, in.grid}, make_float3(p.x, p.y, p.z));
    return d < 0.9f ? 1 : (d < 2.4f ? 2 : (d < 3.4f ? 3 : 0));
}

// Whether the particle is shown: kept by the decimation and not hidden for its speed.
__device__ __forceinline__ bool particleShown(const StageInputs& in, long long particle) {
    const float4 v = in.velocity[particle];
    if (fabsf(v.w) > in.keepRatio) return false;
    return !(in.hideSlowerThan > 0.0f && sqrtf(v.x * v.x + v.y * v.y + v.z * v.z) < in.hideSlowerThan);
}

// The shown particle into staging slot `slot`.
__device__ __forceinline__ void stageParticle(const StageInputs& in, long long particle, long long slot) {
    const float4 v = in.velocity[particle];
    const float speed = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    const float4 p = in.position[particle];
    if (in.stagedVelocity) in.stagedVelocity[slot] = v;
    if (in.stagedTags) in.stagedTags[slot] = stagedTag(in, p, particle);
    float value = displayValue(in, p, speed);
    if (in.cluster.on)
        value = clusterColour(in.cluster, in.grid, in.flags[particle], make_float3(p.x, p.y, p.z),
                              in.clusterRest, particle);
    if (in.wetMap) value = in.wetMap[clampedCellOf(in.grid, make_float3(p.x, p.y, p.z))];
    in.staged[slot] = make_float4(p.x, p.y, p.z, value);
}

} // namespace FluidCuda
