// Per-cell and per-particle work of the wet fields: the water particles counted per cell (the wet-sand
// source the particle update grips by), and the wet map of collider surfaces, which rises where liquid
// touches a collider and dries elsewhere.
#pragma once

#include "solver/core/grid_layout.cuh"
#include "solver/pool/particle_flags.h"

#include <cstdint>

namespace FluidCuda {

// The device words of the wet-map summary.
struct WetStatWords {
    std::int32_t count; // cells wetter than kWetThreshold
    float sum;          // of their wetness
    float max;
};

constexpr float kWetThreshold = 0.001f; // a cell at or below it does not count as wet

// Adds a water particle (material 0) to the count of the cell it is in; other materials and particles
// outside the grid add nothing.
__device__ __forceinline__ void countWaterParticle(const float4* position, const std::uint32_t* flags,
                                                   long long t, const GridP& g, float* wetSource) {
    if (flags && flagsMaterial(flags[t]) != 0) return;
    const float4 p = position[t];
    const float x = floorf((p.x - g.ox) / g.h), y = floorf((p.y - g.oy) / g.h),
                z = floorf((p.z - g.oz) / g.h);
    if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f && x < g.nx && y < g.ny && z < g.nz)) return;
    atomicAdd(&wetSource[cellIndex(g, static_cast<int>(x), static_cast<int>(y), static_cast<int>(z))], 1.0f);
}

// Liquid touches a collider across a face: a solid cell beside a non-solid one holding particles, or a
// non-solid cell holding particles beside a solid one.
__device__ __forceinline__ bool wetTouched(const GridP& g, const std::int32_t* cellCount,
                                           const std::uint8_t* solid, long long cell) {
    const int3 dims = make_int3(g.nx, g.ny, g.nz);
    const int3 at = coordsIn(dims, cell);
    const bool selfSolid = solid[cell] != 0;
    if (!selfSolid && cellCount[cell] <= 0) return false;
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, at, cell, n);
        if (other < 0) continue;
        if (selfSolid ? (!solid[other] && cellCount[other] > 0) : solid[other] != 0) return true;
    }
    return false;
}

__device__ __forceinline__ float nextWetness(float wet, bool touched, float wettingRate, float dryingRate,
                                             float dt) {
    if (touched)
        wet += (1.0f - wet) * (1.0f - expf(-wettingRate * dt));
    else
        wet -= wet * (1.0f - expf(-dryingRate * dt));
    return fminf(fmaxf(wet, 0.0f), 1.0f);
}

} // namespace FluidCuda
