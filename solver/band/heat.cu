// Heat of the substep: the particles' temperatures gathered into a per-cell mean (which conduction and the
// fire passes read) and the combustion of fuel. One thread per particle or cell.
#include "solver/band/heat.h"

#include "solver/band/heat.cuh"
#include "solver/core/cell_sums.h"
#include "solver/core/launch.h"
#include "solver/transfer/transfer.cuh"
#include "solver/transfer/transfer.h"

namespace FluidCuda {

__global__ void kTempScatter(const float4* position, int live, GridP grid, unsigned long long* heatSum) {
    const long long t = threadIndex();
    if (t >= live) return;
    const float4 p = position[t];
    atomicAdd(&heatSum[clampedCellOf(grid, xyzOf(p))], heatUnits(p.w));
}

__global__ void kTempNorm(long long cellCount, const unsigned long long* heatSum, const std::int32_t* cells,
                          float* temperatureGrid) {
    const long long t = threadIndex();
    if (t < cellCount) temperatureGrid[t] = cellMeanTemperature(heatSum[t], cells[t]);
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
    // Without the scratch sums the grid keeps the mean it had.
    if (!zeroedCellSums(s)) return;
    if (s.pool.live > 0) KFX_LAUNCH(kTempScatter, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.live, g, s.cellSums.a);
    KFX_LAUNCH(kTempNorm, blocksFor(cells), kBlockThreads)
    (cells, s.cellSums.a, m.cellCount, m.temperatureGrid);
    m.temperatureGridWritten = true;
}

void burnParticleFuel(SolverState& s, const StepParams& p, float subDt) {
    if (s.pool.live <= 0) return;
    const Combustion combustion{p.fireThreshold, p.burnRate, p.heatRelease, subDt};
    KFX_LAUNCH(kCombustion, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.fuel, s.pool.live, combustion, s.grid.temperatureGrid, s.config.grid);
}

} // namespace FluidCuda
