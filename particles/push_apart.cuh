// Per-particle work of the push-apart pass (kPushApartN): a step down the gradient of the smoothed particle
// density (separation) or, at sparse surfaces, up it (cohesion), never into a solid and never out of the
// domain's margin. Velocity is left alone: the move only evens out the spacing the grid cannot see.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/core/constant_tables.h"
#include "solver/core/face_sampling.cuh"
#include "solver/g2p/g2p_vec.cuh"
#include "solver/core/grid.h"
#include "solver/pool/particle_flags.h"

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

// One axis of a density sample at a coordinate in cells from the origin: the cell centres around it and the
// fraction between them. The coordinate is held a little below the last centre, so a NaN gives 0 and the
// fraction stays below 1.
struct DensityAxis {
    int lo, hi;
    float frac;
};

__device__ __forceinline__ DensityAxis densityAxis(float x, int cells) {
    const float top = atLeast(static_cast<float>(cells - 1) - 0.0001f, 0.0f);
    const float s = clampTo(x - 0.5f, 0.0f, top);
    DensityAxis d;
    d.lo = static_cast<int>(s);
    d.hi = d.lo + 1 < cells ? d.lo + 1 : d.lo;
    d.frac = s - static_cast<float>(d.lo);
    return d;
}

// The density grid's trilinear value on three axis stencils, summed in corner order.
__device__ __forceinline__ float pushDensityAt(const PushApartLaunch& a, const DensityAxis& x,
                                               const DensityAxis& y, const DensityAxis& z) {
    const GridP& g = a.grid;
    const long long row = g.nx, layer = row * g.ny;
    const float* base = a.density + cellIndex(g, x.lo, y.lo, z.lo);
    const long long step[3] = {x.hi - x.lo, (y.hi - y.lo) * row, (z.hi - z.lo) * layer};
    const float wx[2] = {1.0f - x.frac, x.frac};
    const float wy[2] = {1.0f - y.frac, y.frac};
    const float wz[2] = {1.0f - z.frac, z.frac};
    float sum = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const int i = corner & 1, j = (corner >> 1) & 1, k = corner >> 2;
        const float w = wx[i] * wy[j] * wz[k];
        sum += w * base[(i ? step[0] : 0) + (j ? step[1] : 0) + (k ? step[2] : 0)];
    }
    return sum;
}

// The central difference of the density one cell either side along each axis, in rest densities per cell,
// each held to [-2, 2]. Along every axis the point itself and its two neighbours each get their stencil
// once: the four samples that stand still on an axis share it.
__device__ __forceinline__ float3 pushDensityGradient(const PushApartLaunch& a, float3 x) {
    const int cells[3] = {a.grid.nx, a.grid.ny, a.grid.nz};
    DensityAxis below[3], at[3], above[3];
    for (int ax = 0; ax < 3; ++ax) {
        const float c = axisOf(x, ax);
        below[ax] = densityAxis(c - 1.0f, cells[ax]);
        at[ax] = densityAxis(c, cells[ax]);
        above[ax] = densityAxis(c + 1.0f, cells[ax]);
    }
    const float dx = pushDensityAt(a, above[0], at[1], at[2]) - pushDensityAt(a, below[0], at[1], at[2]);
    const float dy = pushDensityAt(a, at[0], above[1], at[2]) - pushDensityAt(a, at[0], below[1], at[2]);
    const float dz = pushDensityAt(a, at[0], at[1], above[2]) - pushDensityAt(a, at[0], at[1], below[2]);
    const float r = a.inverseRestDensity;
    return make_float3(clampTo(dx * 0.5f * r, -2.0f, 2.0f), clampTo(dy * 0.5f * r, -2.0f, 2.0f),
                       clampTo(dz * 0.5f * r, -2.0f, 2.0f));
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
    // Liquid is pushed apart only where it is denser than the fill left it. Pushed at rest density too, the
    // top layer of a resting pool puffed into the air above it, and the pressure, which takes every cell a
    // particle reaches as full, held that fuzz up as liquid while the layer under it packed.
    return rho > 1.0f ? h * a.sepStrength * 0.12f : 0.0f;
}

__device__ __forceinline__ void pushParticleApart(const PushApartLaunch& a, long long t) {
    using namespace g2p;
    const GridP& g = a.grid;
    const float4 p4 = a.position[t];
    const float3 p = xyz(p4);
    const float3 x = make_float3((p.x - g.ox) / g.h, (p.y - g.oy) / g.h, (p.z - g.oz) / g.h);
    const int cx = pushCoverIndex(x.x, g.nx), cy = pushCoverIndex(x.y, g.ny), cz = pushCoverIndex(x.z, g.nz);
    const float rho = a.density[cellIndex(g, cx, cy, cz)] * a.inverseRestDensity;
    const float s = pushStrength(a, rho, p4.w, static_cast<std::uint32_t>(t));
    float3 moved = p;
    // A particle without a push (liquid between the cohesive and the packed density) has no use for the
    // gradient, the pass's six density samples.
    if (s != 0.0f) {
        float3 gradient = pushDensityGradient(a, x);
        // A downward pull with liquid above would drag the particle into the layer under it: only the open
        // part of the three cells above lets it act.
        int empty = 0;
        for (int up = 1; up <= 3; ++up)
            empty +=
                cz + up >= g.nz || a.density[cellIndex(g, cx, cy, cz + up)] * a.inverseRestDensity < 0.5f;
        if (gradient.z < 0.0f) gradient.z *= (empty / 3.0f) * (empty / 3.0f);
        moved = p + capLength(-s * gradient, 0.25f * g.h);
    }
    if (a.solidMask && a.solidMask[clampedCellOf(g, moved)]) moved = p;
    const float n[3] = {static_cast<float>(g.nx), static_cast<float>(g.ny), static_cast<float>(g.nz)};
    const float o[3] = {g.ox, g.oy, g.oz};
    for (int ax = 0; ax < 3; ++ax)
        axis(moved, ax) =
            clampTo(axis(moved, ax), o[ax] + 0.51f * g.h, o[ax] + n[ax] * g.h - 0.51f * g.h);
    a.position[t] = make_float4(moved.x, moved.y, moved.z, p4.w);
}

} // namespace FluidCuda
