// Per-particle work of the passes that mix materials in a cell: heat exchange towards the cell's
// weight-averaged heat, and separation, which lets a material denser than its cell's mean sink and a
// lighter one rise.
#pragma once

#include "solver/core/constant_tables.h"
#include "solver/core/face_sampling.cuh"
#include "solver/core/fixed_point_sum.cuh"
#include "solver/pool/particle_flags.h"

#include <cstdint>

namespace FluidCuda {

struct MaterialMixLaunch {
    float4* position; // w = heat
    float4* velocity;
    const std::uint32_t* flags;
    int live;
    GridP grid;
    unsigned long long* sumA; // heat x weight, or density, in kMixUnitsPerValue units
    unsigned long long* sumB; // weight, or particle count, in kMixUnitsPerValue units
    float rate;  // heat exchange per second, or separation strength
    float gravity;
    float dt;
};

// The per-cell sums are in fixed point, so the same in any thread order. Heat is 0 to 1, the presets'
// exchange weights and densities 0.001 to some 15 (a term past 10^6 counts as 10^6): a millionth of a unit
// keeps their means to float precision, and 2^63 units hold the sum of 10^6 particles a cell at that limit.
constexpr float kMixUnitsPerValue = 1048576.0f;
constexpr float kMixLimit = 1.0e6f;

__device__ __forceinline__ void addToMix(unsigned long long* sum, long long cell, float value) {
    addFixedPoint(&sum[cell], value, kMixUnitsPerValue, kMixLimit);
}

__device__ __forceinline__ float mixSum(const unsigned long long* sum, long long cell) {
    return fixedPointValue(sum[cell], kMixUnitsPerValue);
}

__device__ __forceinline__ long long mixCellOf(const MaterialMixLaunch& m, float4 p) {
    const GridP& g = m.grid;
    const float x = (p.x - g.ox) / g.h, y = (p.y - g.oy) / g.h, z = (p.z - g.oz) / g.h;
    if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f && x < g.nx && y < g.ny && z < g.nz)) return -1;
    return cellIndex(g, static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
}

__device__ __forceinline__ void addHeatToCell(const MaterialMixLaunch& m, long long t) {
    const float4 p = m.position[t];
    const long long cell = mixCellOf(m, p);
    if (cell < 0) return;
    const float weight = c_mat[flagsMaterial(m.flags[t])].heatExchange;
    addToMix(m.sumA, cell, p.w * weight);
    addToMix(m.sumB, cell, weight);
}

__device__ __forceinline__ void exchangeHeat(const MaterialMixLaunch& m, long long t) {
    float4 p = m.position[t];
    const long long cell = mixCellOf(m, p);
    if (cell < 0) return;
    const float weights = mixSum(m.sumB, cell);
    if (weights < 1e-6f) return;
    const float mix = mixSum(m.sumA, cell) / weights;
    const float weight = c_mat[flagsMaterial(m.flags[t])].heatExchange;
    const float a = fminf(fmaxf(weight * m.rate * m.dt, 0.0f), 1.0f);
    p.w = fminf(fmaxf(p.w + (mix - p.w) * a, 0.0f), 1.0f);
    m.position[t] = p;
}

__device__ __forceinline__ void addDensityToCell(const MaterialMixLaunch& m, long long t) {
    const long long cell = mixCellOf(m, m.position[t]);
    if (cell < 0) return;
    addToMix(m.sumA, cell, c_mat[flagsMaterial(m.flags[t])].density);
    addToMix(m.sumB, cell, 1.0f);
}

__device__ __forceinline__ void separateMaterial(const MaterialMixLaunch& m, long long t) {
    const long long cell = mixCellOf(m, m.position[t]);
    if (cell < 0) return;
    const float count = mixSum(m.sumB, cell);
    if (count < 1.5f) return;
    const float rho = mixSum(m.sumA, cell) / count;
    if (rho < 1e-4f) return;
    const float limit = 4.0f * fabsf(m.gravity);
    const float a = fminf(
        fmaxf((c_mat[flagsMaterial(m.flags[t])].density - rho) * m.gravity / rho * m.rate, -limit), limit);
    float4 v = m.velocity[t];
    v.z += a * m.dt;
    m.velocity[t] = v;
}

} // namespace FluidCuda
