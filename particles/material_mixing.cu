// kMatHeatMix, kMatHeatApply, kMatDensity and kMatSeparate with their host sequence: per-cell sums into the
// shared scratch grids, then one update per live particle.
#include "particles/material_mixing.h"

#include "particles/material_mixing.cuh"
#include "particles/material_table.h"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"

namespace FluidCuda {

__global__ void kMatHeatMix(MaterialMixLaunch m) {
    const long long t = threadIndex();
    if (t < m.live) addHeatToCell(m, t);
}

__global__ void kMatHeatApply(MaterialMixLaunch m) {
    const long long t = threadIndex();
    if (t < m.live) exchangeHeat(m, t);
}

__global__ void kMatDensity(MaterialMixLaunch m) {
    const long long t = threadIndex();
    if (t < m.live) addDensityToCell(m, t);
}

__global__ void kMatSeparate(MaterialMixLaunch m) {
    const long long t = threadIndex();
    if (t < m.live) separateMaterial(m, t);
}

namespace {

// The two scratch grids at the current cell count, zeroed; false when they cannot be had.
bool zeroedScratch(SolverState& s) {
    MaterialScratch& m = s.materialScratch;
    const long long cells = cellCountOf(s.config.grid);
    if (m.cells != cells || !m.gridA || !m.gridB) {
        m.cells = reallocateDevice(m.gridA, cells) && reallocateDevice(m.gridB, cells) ? cells : 0;
        if (m.cells == 0) {
            deviceFree(m.gridA);
            deviceFree(m.gridB);
            return false;
        }
    }
    return deviceZero(m.gridA, cells) == cudaSuccess && deviceZero(m.gridB, cells) == cudaSuccess;
}

} // namespace

void mixMaterials(SolverState& s, const StepParams& p) {
    const Tunables& t = s.tunables;
    if (getMaterialsInUse() < 2 || s.pool.live <= 0 || !s.pool.flags) return;
    MaterialMixLaunch m{};
    m.position = s.pool.position;
    m.velocity = s.pool.velocity;
    m.flags = s.pool.flags;
    m.live = s.pool.live;
    m.grid = s.config.grid;
    m.gravity = p.gravityVector[2];
    m.dt = p.dt;
    const unsigned blocks = blocksFor(m.live);
    if (t.heatExchangeRate > 1e-4f && t.heatExchangeOn && p.temperatureEnabled && zeroedScratch(s)) {
        m.sumA = s.materialScratch.gridA;
        m.sumB = s.materialScratch.gridB;
        m.rate = t.heatExchangeRate;
        KFX_LAUNCH(kMatHeatMix, blocks, kBlockThreads)(m);
        KFX_LAUNCH(kMatHeatApply, blocks, kBlockThreads)(m);
    }
    if (t.materialSeparation > 1e-4f && zeroedScratch(s)) {
        m.sumA = s.materialScratch.gridA;
        m.sumB = s.materialScratch.gridB;
        m.rate = t.materialSeparation;
        KFX_LAUNCH(kMatDensity, blocks, kBlockThreads)(m);
        KFX_LAUNCH(kMatSeparate, blocks, kBlockThreads)(m);
    }
}

} // namespace FluidCuda
