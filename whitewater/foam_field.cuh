// Device helpers of the surface foam field: the ramp of its potential, the foam grid's cell centres and the
// simulation cell under a foam cell, the six face neighbours with clamped indices, and the clamp that holds
// every field and map value in [0, 4].
#pragma once

#include "particles/staging_cell_velocity.cuh"
#include "solver/core/clamp.cuh"
#include "solver/core/grid_layout.cuh"
#include "whitewater/whitewater_grid.cuh"

namespace FluidCuda::whitewater {

constexpr float kFoamValueMax = 4.0f;

__host__ __device__ __forceinline__ float foamClamp(float v) {
    return clampTo(v, 0.0f, kFoamValueMax);
}

// 0 below a, 1 above b, linear between; a step at a when the interval is empty.
__host__ __device__ __forceinline__ float foamRamp(float a, float b, float x) {
    if (b - a < 1e-6f) return x >= a ? 1.0f : 0.0f;
    return fminf(fmaxf((fminf(x, b) - fminf(x, a)) / (b - a), 0.0f), 1.0f);
}

__host__ __device__ __forceinline__ float3 cellCentre(const GridP& g, int3 c) {
    return make_float3(g.ox + (c.x + 0.5f) * g.h, g.oy + (c.y + 0.5f) * g.h, g.oz + (c.z + 0.5f) * g.h);
}

// The simulation cell holding p, unclamped (floor), so callers can tell a point outside the grid.
__host__ __device__ __forceinline__ int3 cellCoordsOf(const GridP& g, float3 p) {
    return make_int3(static_cast<int>(floorf((p.x - g.ox) / g.h)),
                     static_cast<int>(floorf((p.y - g.oy) / g.h)),
                     static_cast<int>(floorf((p.z - g.oz) / g.h)));
}

__host__ __device__ __forceinline__ bool insideGrid(const GridP& g, int3 c) {
    return c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < g.nx && c.y < g.ny && c.z < g.nz;
}

// The simulation cell of p clamped into the grid: the cell whose count decides whether foam lives there.
__host__ __device__ __forceinline__ long long simCellOf(const GridP& sim, float3 p) {
    return clampedCellOf(sim, p);
}

// Value v sharpened into lace against the six face neighbours of cell c (indices clamped to the grid):
// v + sharpen (v - their mean), kept within the range of v and those neighbours. Sharpening steepens the
// lace's edges but never lifts a cell above the highest of them: a sheet of foam one cell thick has air
// (held at 0) above it, so its mean lies below every cell of the sheet and an unlimited sharpening would
// lift the whole sheet by a share of itself every step, faster than it fades, up to the clamp.
__host__ __device__ __forceinline__ float sharpenedFoam(float v, const float* field, const GridP& g, int3 c,
                                                       float sharpen) {
    const int xl = c.x > 0 ? c.x - 1 : 0, xh = c.x + 1 < g.nx ? c.x + 1 : g.nx - 1;
    const int yl = c.y > 0 ? c.y - 1 : 0, yh = c.y + 1 < g.ny ? c.y + 1 : g.ny - 1;
    const int zl = c.z > 0 ? c.z - 1 : 0, zh = c.z + 1 < g.nz ? c.z + 1 : g.nz - 1;
    const float n[6] = {field[cellIndex(g, xl, c.y, c.z)], field[cellIndex(g, xh, c.y, c.z)],
                        field[cellIndex(g, c.x, yl, c.z)], field[cellIndex(g, c.x, yh, c.z)],
                        field[cellIndex(g, c.x, c.y, zl)], field[cellIndex(g, c.x, c.y, zh)]};
    float sum = 0.0f, lowest = v, highest = v;
    for (int i = 0; i < 6; ++i) {
        sum += n[i];
        lowest = fminf(lowest, n[i]);
        highest = fmaxf(highest, n[i]);
    }
    return fminf(fmaxf(v + sharpen * (v - sum * (1.0f / 6.0f)), lowest), highest);
}

// Face divergence of a simulation cell over h.
__host__ __device__ __forceinline__ float cellDivergence(const WWGrid& w, int3 c) {
    const GridP& g = w.g;
    return (w.faceU[uFaceIndex(g, c.x + 1, c.y, c.z)] - w.faceU[uFaceIndex(g, c.x, c.y, c.z)] +
            w.faceV[vFaceIndex(g, c.x, c.y + 1, c.z)] - w.faceV[vFaceIndex(g, c.x, c.y, c.z)] +
            w.faceW[wFaceIndex(g, c.x, c.y, c.z + 1)] - w.faceW[wFaceIndex(g, c.x, c.y, c.z)]) /
           g.h;
}

// The divergence gain and the fade of one step, then the clamp: foam gathers where the flow converges.
__host__ __device__ __forceinline__ float foamFade(float v, float divergence, float dt, float decay) {
    return foamClamp(v * expf(fminf(fmaxf(-divergence * dt, -2.0f), 2.0f)) * expf(-decay * dt));
}

} // namespace FluidCuda::whitewater
