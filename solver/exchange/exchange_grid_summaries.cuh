// Per-particle, per-cell and per-column work of the grid summaries the surface reads back: the particles of
// each material per cell, the dominant material of a cell, and the top of the liquid in a column.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

namespace FluidCuda {

constexpr int kMaterialCounters = 16; // per cell, one per material slot

// The cell floor((p - origin) / h), or -1 when p lies outside the grid (or is not a number).
__device__ __forceinline__ long long cellInGrid(const GridP& g, float4 p) {
    const float x = (p.x - g.ox) / g.h, y = (p.y - g.oy) / g.h, z = (p.z - g.oz) / g.h;
    if (!(x >= 0.0f && x < g.nx && y >= 0.0f && y < g.ny && z >= 0.0f && z < g.nz)) return -1;
    // The float form of n can round up to n, so the truncation is clamped once more.
    const int i = min(static_cast<int>(x), g.nx - 1), j = min(static_cast<int>(y), g.ny - 1),
              k = min(static_cast<int>(z), g.nz - 1);
    return cellIndex(g, i, j, k);
}

// The material with the most particles; a later one wins only when strictly more, so ties and empty cells
// give the lowest index.
__device__ __forceinline__ std::uint8_t dominantMaterial(const std::int32_t* counters) {
    int best = 0;
    for (int m = 1; m < kMaterialCounters; ++m)
        if (counters[m] > counters[best]) best = m;
    return static_cast<std::uint8_t>(best);
}

// The height of the top face of the column's topmost cell holding a particle; -1e18 for an empty column.
__device__ __forceinline__ float columnTop(const GridP& g, const std::int32_t* cellCount, int i, int j) {
    for (int k = g.nz - 1; k >= 0; --k)
        if (cellCount[cellIndex(g, i, j, k)] >= 1) return g.oz + g.h * static_cast<float>(k + 1);
    return -1e18f;
}

} // namespace FluidCuda
