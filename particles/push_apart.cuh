// Per-particle work of the push-apart pass (kPushApartN): a step down the gradient of the smoothed particle
// density (separation) or, at sparse surfaces, up it (cohesion), never into a solid and never out of the
// domain's margin. Velocity is left alone: the move only evens out the spacing the grid cannot see.
#pragma once

#include "solver/clamp.cuh"
#include "solver/constant_tables.h"
#include "solver/face_sampling.cuh"
#include "solver/g2p_vec.cuh"
#include "solver/grid.h"
#include "solver/particle_flags.h"

#include <cstdint>

namespace FluidCuda {

struct PushApartLaunch {
    float4* position; // w = heat
    int live;
    GridP grid;
    const float* density; // smoothed particle count per cell
    const std::uint8_t* solidMask;
    const std::uint32_t* flags; // only with two or more materials in use
    float sepStrength, cohesion;
    bool temperatureOn;
    float strandStretch, strandTear;
    bool granularOn;
    float grainCohesion;
    float clustering;
    float inverseRestDensity; // 1 / particles per cell of the last fill
    float cohesionScale;      // 1 / cohesion of material 0, or 0
};

// The density grid at grid coordinate x (cells, from the origin), sampled at cell centres.
__device__ __forceinline__ float pushDensityAt(const PushApartLaunch& a, float3 x) {
    const GridP& g = a.grid;
    const int n[3] = {g.nx, g.ny, g.nz};
    const float c[3] = {x.x - 0.5f, x.y - 0.5f, x.z - 0.5f};
    int lo[3], hi[3];
    float f[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float top = atLeast(static_cast<float>(n[axis] - 1) - 0.0001f, 0.0f);
        const float s = clampTo(c[axis], 0.0f, top); // a NaN becomes 0
        lo[axis] = static_cast<int>(s);
        hi[axis] = lo[axis] + 1 < n[axis] ? lo[axis] + 1 : lo[axis];
        f[axis] = s - static_cast<float>(lo[axis]);
    }
    float sum = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const int i = (corner & 1) ? hi[0] : lo[0], j = (corner & 2) ? hi[1] : lo[1],
                  k = (corner & 4) ? hi[2] : lo[2];
        const float w = ((corner & 1) ? f[0] : 1.0f - f[0]) * ((corner & 2) ? f[1] : 1.0f - f[1]) *
                        ((corner & 4) ? f[2] : 1.0f - f[2]);
        sum += w * a.density[cellIndex(g, i, j, k)];
    }
    return sum;
}

__device__ __forceinline__ int pushCoverIndex(float x, int n) {
    const float s = clampTo(x, 1.0f, static_cast<float>(n - 2));
    const int i = static_cast<int>(atLeast(s, 0.0f));
    return i < n ? i : n - 1;
}

// How strongly the particle is pushed: positive pushes down the density gradient, negative pulls up it.
__device__ __forceinline__ float pushStrength(const PushApartLaunch& a, float rho, float heat,
                                              std::uint32_t particle) {
    const float h = a.grid.h;
    const float cold = clampTo(1.0f - heat, 0.0f, 1.0f);
    if (rho < 0.3f) {
        if (a.temperatureOn && rho < a.strandTear) return 0.0f; // a stretched strand tears
        float k = a.cohesion;
        if (a.flags && a.cohesionScale > 0.0f)
            k = c_mat[flagsMaterial(a.flags[particle])].cohesion * a.cohesionScale * a.cohesion;
        if (a.temperatureOn) {
            k *= 1.0f + 3.0f * (1.0f - heat) * a.strandStretch;
            if (a.clustering > 0.001f) k *= 1.0f + 2.0f * a.clustering * cold;
        }
        return h * k * -0.05f * (0.3f - rho) / 0.3f;
    }
    if (a.granularOn) {
        float grain = a.grainCohesion;
        if (a.clustering > 0.001f) grain *= 1.0f + 2.0f * a.clustering * cold;
        return rho > 1.0f ? h * a.sepStrength * 0.12f : h * grain * -0.06f;
    }
    return h * a.sepStrength * 0.12f;
}

__device__ __forceinline__ void pushParticleApart(const PushApartLaunch& a, long long t) {
    using namespace g2p;
    const GridP& g = a.grid;
    const float4 p4 = a.position[t];
    const float3 p = xyz(p4);
    const float3 x = make_float3((p.x - g.ox) / g.h, (p.y - g.oy) / g.h, (p.z - g.oz) / g.h);
    float3 gradient = make_float3(0.0f, 0.0f, 0.0f);
    for (int ax = 0; ax < 3; ++ax) {
        float3 up = x, down = x;
        axis(up, ax) += 1.0f;
        axis(down, ax) -= 1.0f;
        const float d = (pushDensityAt(a, up) - pushDensityAt(a, down)) * 0.5f * a.inverseRestDensity;
        axis(gradient, ax) = clampTo(d, -2.0f, 2.0f);
    }
    const int cx = pushCoverIndex(x.x, g.nx), cy = pushCoverIndex(x.y, g.ny), cz = pushCoverIndex(x.z, g.nz);
    // A downward pull with liquid above would drag the particle into the layer under it: only the open
    // part of the three cells above lets it act.
    int empty = 0;
    for (int up = 1; up <= 3; ++up)
        empty += cz + up >= g.nz || a.density[cellIndex(g, cx, cy, cz + up)] * a.inverseRestDensity < 0.5f;
    if (gradient.z < 0.0f) gradient.z *= (empty / 3.0f) * (empty / 3.0f);
    const float rho = a.density[cellIndex(g, cx, cy, cz)] * a.inverseRestDensity;
    const float s = pushStrength(a, rho, p4.w, static_cast<std::uint32_t>(t));
    const float3 d = capLength(-s * gradient, 0.25f * g.h);
    float3 moved = p + d;
    if (a.solidMask && a.solidMask[clampedCellOf(g, moved)]) moved = p;
    const float n[3] = {static_cast<float>(g.nx), static_cast<float>(g.ny), static_cast<float>(g.nz)};
    const float o[3] = {g.ox, g.oy, g.oz};
    for (int ax = 0; ax < 3; ++ax)
        axis(moved, ax) =
            clampTo(axis(moved, ax), o[ax] + 0.51f * g.h, o[ax] + n[ax] * g.h - 0.51f * g.h);
    a.position[t] = make_float4(moved.x, moved.y, moved.z, p4.w);
}

} // namespace FluidCuda
