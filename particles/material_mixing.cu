// kMatHeatMix, kMatHeatApply, kMatDensity and kMatSeparate with their host sequence: per-cell sums into the
// shared scratch sums, then one update per live particle.
#include "particles/material_mixing.h"

#include "particles/material_mixing.cuh"
#include "particles/material_table.h"
#include "solver/core/cell_sums.h"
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
    if (t.heatExchangeRate > 1e-4f && t.heatExchangeOn && p.temperatureEnabled && zeroedCellSums(s)) {
        m.sumA = s.cellSums.a;
        m.sumB = s.cellSums.b;
        m.rate = t.heatExchangeRate;
        KFX_LAUNCH(kMatHeatMix, blocks, kBlockThreads)(m);
        KFX_LAUNCH(kMatHeatApply, blocks, kBlockThreads)(m);
    }
    if (t.materialSeparation > 1e-4f && zeroedCellSums(s)) {
        m.sumA = s.cellSums.a;
        m.sumB = s.cellSums.b;
        m.rate = t.materialSeparation;
        KFX_LAUNCH(kMatDensity, blocks, kBlockThreads)(m);
        KFX_LAUNCH(kMatSeparate, blocks, kBlockThreads)(m);
    }
}

} // namespace FluidCuda
