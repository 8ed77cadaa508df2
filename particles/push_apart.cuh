// Per-particle work of the push-apart pass (kPushApartN): a step down the gradient of the smoothed particle
// density (separation) or, at sparse surfaces, up it (cohesion), never into a solid and never out of the
// domain's margin. Velocity is left alone: the move only evens out the spacing the grid cannot see.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/core/constant_tables.h"
#include "solver/core/face_sampling.cuh"
#include "solver/g2p/g2p_vec.cuh"
#include "solver/core/grid.h"
#include "solver/core/liquid_scales.h"
#include "solver/pool/particle_flags.h"

#include <cstdint>

namespace FluidCuda {

struct PushApartLaunch {
    float4* position; // w = heat
    int live;
    GridP grid;
    const float* density; // smoothed particle count per cell
    // Per cell, the density's central difference along x, y and z at its centre (densityGradientAt); read by
    // the pass, written by the kernel before it.
    const float* gradient[3];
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
    float stepInCellTimes;    // the substep's length in cell times (liquid_scales.h)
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

// The density along one axis of cells at coordinate x (in cells) on it, by the samples' rule: values holds
// the line's first cell, stride apart.
__device__ __forceinline__ float densityAlong(const float* values, long long stride, float x, int cells) {
    const DensityAxis d = densityAxis(x, cells);
    return (1.0f - d.frac) * values[d.lo * stride] + d.frac * values[d.hi * stride];
}

// At the centre of a cell, the central difference of the density one cell either side along each axis, in
// rest densities per cell. A particle's gradient is the trilinear sample of these, at an eighth of the reads
// of its own two samples a cell either side: between the outer centres, where a closed side's margin keeps
// the particles, a shift by a whole cell maps the spans between centres, and the samples' clamp at the first
// and last, onto themselves, so the two agree up to rounding; beyond them the sample is the outer centre's.
__device__ __forceinline__ float3 densityGradientAt(const float* density, const GridP& g,
                                                    float inverseRestDensity, int3 cell) {
    const long long row = g.nx, layer = row * g.ny;
    const float* alongX = density + cellIndex(g, 0, cell.y, cell.z);
    const float* alongY = density + cellIndex(g, cell.x, 0, cell.z);
    const float* alongZ = density + cellIndex(g, cell.x, cell.y, 0);
    const float3 centre = make_float3(cell.x + 0.5f, cell.y + 0.5f, cell.z + 0.5f);
    const float half = 0.5f * inverseRestDensity;
    return make_float3(
        (densityAlong(alongX, 1, centre.x + 1.0f, g.nx) - densityAlong(alongX, 1, centre.x - 1.0f, g.nx)) *
            half,
        (densityAlong(alongY, row, centre.y + 1.0f, g.ny) -
         densityAlong(alongY, row, centre.y - 1.0f, g.ny)) *
            half,
        (densityAlong(alongZ, layer, centre.z + 1.0f, g.nz) -
         densityAlong(alongZ, layer, centre.z - 1.0f, g.nz)) *
            half);
}

// The density gradient at x (in cells from the origin), in rest densities per cell, each component held to
// [-2, 2]: one trilinear sample of the cells' gradients.
__device__ __forceinline__ float3 pushDensityGradient(const PushApartLaunch& a, float3 x) {
    const GridP& g = a.grid;
    const DensityAxis ax = densityAxis(x.x, g.nx), ay = densityAxis(x.y, g.ny), az = densityAxis(x.z, g.nz);
    const long long row = g.nx, layer = row * g.ny;
    const long long base = cellIndex(g, ax.lo, ay.lo, az.lo);
    const long long step[3] = {ax.hi - ax.lo, (ay.hi - ay.lo) * row, (az.hi - az.lo) * layer};
    const float wx[2] = {1.0f - ax.frac, ax.frac};
    const float wy[2] = {1.0f - ay.frac, ay.frac};
    const float wz[2] = {1.0f - az.frac, az.frac};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int corner = 0; corner < 8; ++corner) {
        const int i = corner & 1, j = (corner >> 1) & 1, k = corner >> 2;
        const float w = wx[i] * wy[j] * wz[k];
        const long long at = base + (i ? step[0] : 0) + (j ? step[1] : 0) + (k ? step[2] : 0);
        for (int c = 0; c < 3; ++c)
            sum[c] += w * a.gradient[c][at];
    }
    return make_float3(clampTo(sum[0], -2.0f, 2.0f), clampTo(sum[1], -2.0f, 2.0f),
                       clampTo(sum[2], -2.0f, 2.0f));
}

__device__ __forceinline__ int pushCoverIndex(float x, int n) {
    const float s = clampTo(x, 1.0f, static_cast<float>(n - 2));
    const int i = static_cast<int>(atLeast(s, 0.0f));
    return i < n ? i : n - 1;
}

// How far the particle is pushed this substep per unit of density gradient, in scene units: positive down
// the gradient, negative (a pull) up it. A rate per cell time, so the push over a second is the same at any
// substep count.
__device__ __forceinline__ float pushStrength(const PushApartLaunch& a, float rho, float heat,
                                              std::uint32_t particle) {
    const float cells = a.grid.h * a.stepInCellTimes;
    const float cold = clampTo(1.0f - heat, 0.0f, 1.0f);
    if (rho < kSparseDensity) {
        if (a.temperatureOn && rho < a.strandTear) return 0.0f; // a stretched strand tears
        float k = a.cohesion;
        if (a.flags && a.cohesionScale > 0.0f)
            k = c_mat[flagsMaterial(a.flags[particle])].cohesion * a.cohesionScale * a.cohesion;
        if (a.temperatureOn) {
            k *= 1.0f + 3.0f * (1.0f - heat) * a.strandStretch;
            if (a.clustering > 0.001f) k *= 1.0f + 2.0f * a.clustering * cold;
        }
        return -cells * k * kCohesionCells * (kSparseDensity - rho) / kSparseDensity;
    }
    if (a.granularOn) {
        float grain = a.grainCohesion;
        if (a.clustering > 0.001f) grain *= 1.0f + 2.0f * a.clustering * cold;
        return rho > 1.0f ? cells * a.sepStrength * kSeparationCells : -cells * grain * kGrainCohesionCells;
    }
    // Liquid is pushed apart only where it is denser than the fill left it. Pushed at rest density too, the
    // top layer of a resting pool puffed into the air above it, and the pressure, which takes every cell a
    // particle reaches as full, held that fuzz up as liquid while the layer under it packed. The push grows
    // over kSeparationSoftSpan above the rest density: at full strength on the few per cent by which a
    // resting pool's counts scatter, every push stirred the liquid a little more than the last, and a still
    // pool boiled within a minute.
    return cells * a.sepStrength * kSeparationCells * softExcess(rho - 1.0f, kSeparationSoftSpan);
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
    // gradient.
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
        axis(moved, ax) = clampTo(axis(moved, ax), o[ax] + kWallMarginCells * g.h,
                                  o[ax] + n[ax] * g.h - kWallMarginCells * g.h);
    a.position[t] = make_float4(moved.x, moved.y, moved.z, p4.w);
}

} // namespace FluidCuda
