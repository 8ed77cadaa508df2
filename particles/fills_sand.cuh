// Per-cell work of the sand bed's fill (kSandFill): up to four grains at random places in a cell below
// the bed's top, each with a fixed shade key and no velocity or wetness, appended in cell order.
#pragma once

#include "solver/core/grid.h"
#include "solver/core/hash_random.cuh"
#include "solver/pool/ordered_append.cuh"

#include <cstdint>

namespace FluidCuda {

constexpr int kGrainsPerCell = 4;

struct SandFillLaunch {
    GridP grid;
    float zTop; // world height of the bed's top
    std::uint32_t seed;
    const std::uint8_t* solidMask;
    float4* position; // w = shade key
    float4* velocity; // w = wetness
    std::int32_t* counter;
    int capacity; // grain slots
};

__device__ __forceinline__ void fillSandCell(const SandFillLaunch& f, const AppendOrder& order,
                                             long long cell) {
    const GridP& g = f.grid;
    const long long row = cell / g.nx;
    const int x = static_cast<int>(cell % g.nx), y = static_cast<int>(row % g.ny),
              z = static_cast<int>(row / g.ny);
    if (g.oz + g.h * (static_cast<float>(z) + 0.5f) > f.zTop) return;
    if (f.solidMask && f.solidMask[cell]) return;
    if (countingAppend(order, cell, kGrainsPerCell)) return;
    const std::uint32_t s = static_cast<std::uint32_t>(cell) * kSeedStride + f.seed;
    for (int k = 0; k < kGrainsPerCell; ++k) {
        const int slot = orderedSlot(order, f.counter, f.capacity, cell, k);
        if (slot < 0) return;
        const std::uint32_t t = s + 40503u * static_cast<std::uint32_t>(k);
        const float px = g.ox + g.h * (static_cast<float>(x) + 0.08f + 0.84f * hashRandom(t));
        const float py = g.oy + g.h * (static_cast<float>(y) + 0.08f + 0.84f * hashRandom(t * 1664525u + 1u));
        const float pz =
            g.oz + g.h * (static_cast<float>(z) + 0.08f + 0.84f * hashRandom(t * 22695477u + 7u));
        f.position[slot] = make_float4(px, py, fminf(pz, f.zTop), hashRandom(t * 747796405u + 3u));
        f.velocity[slot] = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

} // namespace FluidCuda
