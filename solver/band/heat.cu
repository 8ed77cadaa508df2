// Heat of the substep: the particles' temperatures gathered into a per-cell mean (which conduction and the
// fire passes read) and the combustion of fuel. One thread per particle or cell.
#include "solver/band/heat.h"

#include "solver/band/heat.cuh"
#include "solver/core/launch.h"
#include "solver/transfer/transfer.cuh"
#include "solver/transfer/transfer.h"

namespace FluidCuda {

__global__ void kTempScatter(const float4* position, int live, GridP grid, float* temperatureGrid) {
    const long long t = threadIndex();
    if (t >= live) return;
    const float4 p = position[t];
    atomicAdd(&temperatureGrid[clampedCellOf(grid, xyzOf(p))], p.w);
}

__global__ void kTempNorm(long long cellCount, float* temperatureGrid, const std::int32_t* cells) {
    const long long t = threadIndex();
    if (t < cellCount) temperatureGrid[t] = cellMeanTemperature(temperatureGrid[t], cells[t]);
}

__global__ void kCombustion(float4* position, float* fuel, int live, Combustion combustion,
                            const float* temperatureGrid, GridP grid) {
    const long long t = threadIndex();
    if (t >= live) return;
    float4 p = position[t];
    float f = fuel[t];
    burnFuel(combustion, p, f, temperatureGrid[clampedCellOf(grid, xyzOf(p))]);
    position[t] = p;
    fuel[t] = f;
}

void scatterTemperature(SolverState& s) {
    MacGrid& m = s.grid;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    clearFloats(m.temperatureGrid, cells);
    if (s.pool.live > 0) KFX_LAUNCH(kTempScatter, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.live, g, m.temperatureGrid);
    KFX_LAUNCH(kTempNorm, blocksFor(cells), kBlockThreads)(cells, m.temperatureGrid, m.cellCount);
    m.temperatureGridWritten = true;
}

void burnParticleFuel(SolverState& s, const StepParams& p, float subDt) {
    if (s.pool.live <= 0) return;
    const Combustion combustion{p.fireThreshold, p.burnRate, p.heatRelease, subDt};
    KFX_LAUNCH(kCombustion, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.fuel, s.pool.live, combustion, s.grid.temperatureGrid, s.config.grid);
}

} // namespace FluidCuda
