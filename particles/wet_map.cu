// kWetSource, kWetStep and kWetStat with their host sequences.
#include "particles/wet_map.h"

#include "particles/wet_map.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"

#include <cfloat>

namespace FluidCuda {

__global__ void kWetSource(const float4* position, const std::uint32_t* flags, int live, GridP grid,
                           float* wetSource) {
    const long long t = threadIndex();
    if (t < live) countWaterParticle(position, flags, t, grid, wetSource);
}

__global__ void kWetStep(float* wet, const std::int32_t* cellCount, const std::uint8_t* solid, GridP grid,
                         float wettingRate, float dryingRate, float dt) {
    const long long cell = threadIndex();
    if (cell >= cellCountOf(grid)) return;
    wet[cell] = nextWetness(wet[cell], wetTouched(grid, cellCount, solid, cell), wettingRate, dryingRate, dt);
}

// Every thread takes part in the block reductions; those past the end with neutral terms.
__global__ void kWetStat(const float* wet, long long cells, WetStatWords* words) {
    const long long cell = threadIndex();
    const float value = cell < cells ? wet[cell] : 0.0f;
    const bool counted = value > kWetThreshold;
    kfxBlockAdd(&words->count, counted ? 1 : 0);
    kfxBlockAdd(&words->sum, counted ? value : 0.0f);
    kfxBlockMax(&words->max, counted ? value : -FLT_MAX);
}

void countWetSource(SolverState& s) {
    MacGrid& m = s.grid;
    const GridP& g = s.config.grid;
    if (!m.wetSource || !(s.tunables.wetSandGrip > 0.0f)) return;
    if (deviceZero(m.wetSource, cellCountOf(g)) != cudaSuccess) return;
    if (s.pool.live > 0)
        KFX_LAUNCH(kWetSource, blocksFor(s.pool.live), kBlockThreads)
        (s.pool.position, s.pool.flags, s.pool.live, g, m.wetSource);
    m.wetSourceWritten = true;
}

namespace {

// The map at the current cell count, zeroed when it is new; false when it cannot be had.
bool ensureWetMap(SolverState& s) {
    WetMap& wet = s.wet;
    const long long cells = cellCountOf(s.config.grid);
    if (!s.grid.cellCount || !s.grid.solidMask) return false;
    if (wet.map && wet.cells == cells) return true;
    wet.cells = reallocateDevice(wet.map, cells) && deviceZero(wet.map, cells) == cudaSuccess ? cells : 0;
    if (wet.cells == 0) deviceFree(wet.map);
    return wet.map != nullptr;
}

void summariseWetMap(SolverState& s) {
    WetMap& wet = s.wet;
    if (!wet.statistics && deviceAlloc(wet.statistics, 1) != cudaSuccess) {
        cudaGetLastError();
        return;
    }
    WetStatWords words{0, 0.0f, 0.0f};
    if (!copyToDevice(wet.statistics, &words, sizeof words)) return;
    KFX_LAUNCH(kWetStat, blocksFor(wet.cells), kBlockThreads)(wet.map, wet.cells, wet.statistics);
    if (!copyToHost(&words, wet.statistics, sizeof words)) return;
    wet.wetCells = words.count;
    wet.mean = words.count >= 1 ? words.sum / static_cast<float>(words.count) : 0.0f;
    wet.max = words.max;
}

} // namespace

void updateWetMap(SolverState& s, const StepParams& p) {
    WetMap& wet = s.wet;
    if (!p.wetMap) {
        wet.wetCells = 0;
        wet.mean = wet.max = 0.0f;
        return;
    }
    if (!ensureWetMap(s)) return;
    const GridP& g = s.config.grid;
    KFX_LAUNCH(kWetStep, blocksFor(wet.cells), kBlockThreads)
    (wet.map, s.grid.cellCount, s.grid.solidMask, g, p.wettingRate, p.dryingRate, p.dt);
    summariseWetMap(s);
}

} // namespace FluidCuda
