// Per-element work of the heat passes: a particle's share of its cell's mean temperature, and the burning
// of a particle's fuel once it or its cell is hot enough.
#pragma once

#include "solver/core/face_sampling.cuh"
#include "solver/core/fixed_point_sum.cuh"

namespace FluidCuda {

// Temperatures summed per cell in fixed point, so a cell's sum is the same in any thread order: a millionth
// of a degree, and room for the sum of some 10^9 degrees a particle over millions of particles (the heat the
// product uses stays within a few degrees).
constexpr float kHeatUnitsPerDegree = 1048576.0f;
constexpr float kHeatUnitsLimit = 1.0e9f;

// A particle's temperature in heat units (clamped to +-kHeatUnitsLimit; not a number counts as 0).
__device__ __forceinline__ unsigned long long heatUnits(float temperature) {
    return fixedPointUnits(temperature, kHeatUnitsPerDegree, kHeatUnitsLimit);
}

// Mean of the temperatures summed in heat units over the cell's count; 0 where the cell holds less than one
// particle.
__device__ __forceinline__ float cellMeanTemperature(unsigned long long sum, std::int32_t count) {
    return count >= 1 ? fixedPointValue(sum, kHeatUnitsPerDegree) / static_cast<float>(count) : 0.0f;
}

struct Combustion {
    float threshold;   // temperature at which fuel burns
    float burnRate;    // fuel per second
    float heatRelease; // temperature per unit of fuel
    float subDt;       // seconds
};

// Burns fuel at the burn rate while the particle or its cell is at the threshold or above; the heat
// released raises the particle's temperature up to 2 at most.
__device__ __forceinline__ void burnFuel(const Combustion& c, float4& position, float& fuel, float cellHeat) {
    if (!(fuel > 0.0f) || fmaxf(position.w, cellHeat) < c.threshold) return;
    const float burnt = fminf(fuel, fmaxf(c.burnRate * c.subDt, 0.0f));
    fuel -= burnt;
    position.w = fminf(position.w + burnt * c.heatRelease, 2.0f);
}

} // namespace FluidCuda
