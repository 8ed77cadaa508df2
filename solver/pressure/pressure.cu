// Pressure projection around the solve: liquid-cell count, density smoothing, the divergence with its
// volume correction, the warm start, the gradient subtraction on interior and open faces, the residual.
// The divergence, the interior faces and the residual sweep the substep's liquid-cell list.
#include "solver/pressure/pressure.h"

#include "solver/core/step_params.h"
#include "solver/forces/boundaries.h"
#include "solver/core/device_memory.h"
#include "solver/forces/diffusion.h"
#include "solver/core/launch_shape.h"
#include "solver/pressure/liquid_cells.cuh"
#include "solver/pressure/pressure.cuh"
#include "solver/transfer/transfer.h"

#include <algorithm>
#include <cstring>

namespace FluidCuda {

template <int Run>
__global__ void kCountMarked(const std::int32_t* cellCount, long long cells, std::int32_t* counter) {
    const long long first = threadIndex() * Run;
    const long long end = runEnd(first, cells, Run);
    std::int32_t marked = 0;
    for (long long t = first; t < end; ++t)
        marked += cellCount[t] != 0 ? 1 : 0;
    kfxBlockAdd(counter, marked);
}

// Cells off the list keep the 0 the divergence was cleared to. The counters take one block total each: a
// word every corrected cell added to on its own was most of the pass's time. Run cells a thread, as every
// kernel here with a Run (solver/core/launch_shape.h).
template <int Run>
__global__ void kDivergence(const long long* liquid, long long count, const float* faceU, const float* faceV,
                            const float* faceW, PressureCells cells, const float* density, float* divergence,
                            GridP grid, float invParticlesPerCell, VolumeCorrectionStrength strength,
                            int openSides, bool narrowBand, std::int32_t* counters) {
    const long long first = threadIndex() * Run;
    const long long end = runEnd(first, count, Run);
    std::int32_t corrected = 0, excessSize = 0;
    for (long long t = first; t < end; ++t) {
        const long long cell = listedCell(liquid, t);
        if (!isPressureCell(cells, cell)) continue;
        const int3 c = coordsIn(cellDims(grid), cell);
        const VolumeCorrectionInputs in{cells.cellCount,
                                        cells.solidMask,
                                        density,
                                        invParticlesPerCell,
                                        strength.volumeStiff,
                                        strength.factor,
                                        1.0f / strength.cellTime,
                                        1.0f / strength.subDt,
                                        openSides,
                                        narrowBand};
        float excess = 0.0f;
        const float correction = volumeCorrection(in, grid, c, cell, excess);
        divergence[cell] = velocityDivergence(faceU, faceV, faceW, grid, c) - correction;
        if (correction != 0.0f) {
            ++corrected;
            const std::int32_t size = static_cast<std::int32_t>(fminf(fabsf(excess), 1.0f) * 65536.0f);
            excessSize = size > excessSize ? size : excessSize;
        }
    }
    kfxBlockAdd(&counters[0], corrected);
    kfxBlockMax(&counters[1], excessSize);
}

__global__ void kScrubAirP(float* pressure, PressureCells in, long long cells) {
    const long long t = threadIndex();
    if (t < cells && !isPressureCell(in, t)) pressure[t] = 0.0f;
}

// One thread per column of the grid, walking with gravity's z from the column's top end: each pressure cell
// of a run resting on a solid or a closed side of the grid takes g subDt times its depth below the surface,
// the pressure that holds the run still against one substep of gravity under air. The surface lies theta
// above the run's top cell where air is above it, at the next cell's centre under a solid or the grid's
// side. A run over air, or over an open side, falls or drains and holds no weight.
__global__ void kHydrostaticP(float* pressure, PressureCells cells, GridP grid, int openSides, float gravityZ,
                              float subDt) {
    const long long t = threadIndex();
    if (t >= static_cast<long long>(grid.nx) * grid.ny) return;
    const int i = static_cast<int>(t % grid.nx), j = static_cast<int>(t / grid.nx);
    const bool fromTop = gravityZ < 0.0f;
    const bool sideOpenBelow = sideOpen(openSides, 2, !fromTop);
    const float step = fabsf(gravityZ) * subDt * grid.h;
    forEachLiquidRun(cells, grid, i, j, fromTop, [&](int first, int length, RunEnd end) {
        if (end == RunEnd::Air || (end == RunEnd::GridSide && sideOpenBelow)) return;
        const long long top = columnCell(grid, i, j, fromTop, first);
        const long long above = first > 0 ? columnCell(grid, i, j, fromTop, first - 1) : -1;
        const float surface =
            above >= 0 && !cells.solidMask[above] ? surfaceFraction(cells.level, top, above) : 1.0f;
        for (int depth = 0; depth < length; ++depth)
            pressure[columnCell(grid, i, j, fromTop, first + depth)] =
                step * (static_cast<float>(depth) + surface);
    });
}

// One thread per listed cell; each takes the faces its cell owns on the three axes.
__global__ void kProject(const long long* liquid, long long count, float* faceU, float* faceV, float* faceW,
                         const float* pressure, PressureCells cells, GridP grid, float invH) {
    const long long t = threadIndex();
    if (t >= count) return;
    const long long cell = listedCell(liquid, t);
    if (!isPressureCell(cells, cell)) return;
    const int3 a = coordsIn(cellDims(grid), cell);
    projectLiquidCellFaces(faceU, pressure, cells, grid, 0, a, cell, invH);
    projectLiquidCellFaces(faceV, pressure, cells, grid, 1, a, cell, invH);
    projectLiquidCellFaces(faceW, pressure, cells, grid, 2, a, cell, invH);
}

// One thread per element of the largest side.
__global__ void kProjectOpen(float* faceU, float* faceV, float* faceW, const float* pressure,
                             PressureCells cells, GridP grid, float invH, int mask) {
    const long long t = threadIndex();
    projectOpenFaces(faceU, pressure, cells, grid, 0, t, invH, mask);
    projectOpenFaces(faceV, pressure, cells, grid, 1, t, invH, mask);
    projectOpenFaces(faceW, pressure, cells, grid, 2, t, invH, mask);
}

// Residuals are non-negative, so their maximum runs on the unsigned float bits.
template <int Run>
__global__ void kMaxResidual(const long long* liquid, long long count, const float* pressure,
                             const float* divergence, PressureCells cells, GridP grid, int mask, float h2,
                             std::uint32_t* word) {
    const long long first = threadIndex() * Run;
    const long long end = runEnd(first, count, Run);
    std::uint32_t bits = 0;
    for (long long t = first; t < end; ++t) {
        const long long cell = listedCell(liquid, t);
        if (!isPressureCell(cells, cell)) continue;
        const PressureRow row = pressureRow(pressure, cells, grid, mask, cell);
        const float b = -divergence[cell] * h2;
        const float ap = row.diagonal * pressure[cell] - row.neighbourSum;
        const std::uint32_t residual = __float_as_uint(fabsf(b - ap) / h2);
        bits = residual > bits ? residual : bits;
    }
    kfxBlockMax(word, bits);
}

int fillParticlesPerCell(const SolverStatistics& stats) {
    return stats.fillParticlesPerCell < 1 ? 8 : stats.fillParticlesPerCell;
}

float correctionFactorForFillRatio(float fillRatio) {
    if (fillRatio <= 1.02f) return 1.0f;
    return std::max(0.0f, 1.0f - (fillRatio - 1.02f) / 0.1f);
}

float measureVolumeCorrectionFactor(SolverState& s, bool switchedOff) {
    if (switchedOff) return 0.0f;
    const long long cells = cellCountOf(s.config.grid);
    std::int32_t liquidCells = 0;
    if (cudaMemset(s.words.counter, 0, sizeof(std::int32_t)) != cudaSuccess) return 1.0f;
    launchRuns<kBlockTotalRun>(cells, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kCountMarked<decltype(run)::value>, blocks, threads)
        (s.grid.cellCount, cells, s.words.counter);
    });
    if (cudaMemcpy(&liquidCells, s.words.counter, sizeof liquidCells, cudaMemcpyDeviceToHost) !=
            cudaSuccess ||
        liquidCells <= 0)
        return 1.0f;
    if (s.stats.fillRatio < 0.0f)
        s.stats.fillRatio = static_cast<float>(s.pool.live) / static_cast<float>(liquidCells) /
                            static_cast<float>(fillParticlesPerCell(s.stats));
    return correctionFactorForFillRatio(s.stats.fillRatio);
}

void smoothDensity(const MacGrid& m, const GridP& g, std::int32_t* scratchWords) {
    countToFloat(m.cellCount, m.density, cellCountOf(g));
    // The counts are 0 beyond the occupied layers, and each sweep spreads them one layer further: the second
    // sweep's result is 0 beyond two layers of them, as the counts left the density there, and it reads the
    // first's three layers out.
    const LayerSpan occupied = occupiedLayers(m.cellCount, g, scratchWords);
    smoothCells(m.density, m.weightU, g, 0.6f, widenedLayers(occupied, 3, g.nz));
    smoothCells(m.weightU, m.density, g, 0.6f, widenedLayers(occupied, 2, g.nz));
}

void computeDivergence(const MacGrid& m, const GridP& g, const LiquidCellList& liquid,
                       std::int32_t* correctionCounters, float invParticlesPerCell,
                       const VolumeCorrectionStrength& strength, int openSides, bool narrowBand) {
    clearFloats(m.divergence, cellCountOf(g));
    if (liquid.count <= 0) return;
    launchRuns<kBlockTotalRun>(liquid.count, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kDivergence<decltype(run)::value>, blocks, threads)
        (liquid.cells, liquid.count, m.faceU, m.faceV, m.faceW, pressureCellsOf(m), m.density, m.divergence,
         g, invParticlesPerCell, strength, openSides, narrowBand, correctionCounters);
    });
}

void warmStartPressure(const MacGrid& m, const GridP& g, bool noWarmStart, bool noAirScrub) {
    const long long cells = cellCountOf(g);
    if (noWarmStart) {
        clearFloats(m.pressure, cells);
        return;
    }
    if (noAirScrub) return;
    KFX_LAUNCH(kScrubAirP, blocksFor(cells), kBlockThreads)(m.pressure, pressureCellsOf(m), cells);
}

void seedHydrostaticPressure(const MacGrid& m, const GridP& g, int openSides, float gravityZ, float subDt) {
    if (!(gravityZ != 0.0f)) return;
    const long long columns = static_cast<long long>(g.nx) * g.ny;
    KFX_LAUNCH(kHydrostaticP, blocksFor(columns), kBlockThreads)
    (m.pressure, pressureCellsOf(m), g, openSides, gravityZ, subDt);
}

void subtractPressureGradient(const MacGrid& m, const GridP& g, const LiquidCellList& liquid) {
    if (liquid.count <= 0) return;
    KFX_LAUNCH(kProject, blocksFor(liquid.count), kBlockThreads)
    (liquid.cells, liquid.count, m.faceU, m.faceV, m.faceW, m.pressure, pressureCellsOf(m), g, 1.0f / g.h);
}

void subtractOpenSideGradient(const MacGrid& m, const GridP& g, int openSides) {
    if (openSides == 0) return;
    KFX_LAUNCH(kProjectOpen, blocksFor(largestSideCount(g)), kBlockThreads)
    (m.faceU, m.faceV, m.faceW, m.pressure, pressureCellsOf(m), g, 1.0f / g.h, openSides);
}

float measureMaxResidual(const MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid,
                         int openSides) {
    if (!work.maxResidual && deviceAlloc(work.maxResidual, 1) != cudaSuccess) {
        cudaGetLastError();
        return -1.0f;
    }
    if (deviceZero(work.maxResidual, 1) != cudaSuccess) return -1.0f;
    if (liquid.count <= 0) return 0.0f;
    launchRuns<kBlockTotalRun>(liquid.count, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kMaxResidual<decltype(run)::value>, blocks, threads)
        (liquid.cells, liquid.count, m.pressure, m.divergence, pressureCellsOf(m), g, openSides, g.h * g.h,
         work.maxResidual);
    });
    std::uint32_t bits = 0;
    if (cudaMemcpy(&bits, work.maxResidual, sizeof bits, cudaMemcpyDeviceToHost) != cudaSuccess) return -1.0f;
    float residual;
    std::memcpy(&residual, &bits, sizeof residual);
    return residual;
}

void projectSubstep(SolverState& s, const StepParams& p, float subDt, float cellTime, bool coldStart) {
    const GridP& g = s.config.grid;
    MacGrid& m = s.grid;
    smoothDensity(m, g, s.words.counter);
    const float factor = measureVolumeCorrectionFactor(s, p.noVolumeCorrection != 0);
    const LiquidCellList liquid = listLiquidCells(s.pressureWork, m, g);
    computeDivergence(m, g, liquid, s.words.volumeCorrection, 1.0f / fillParticlesPerCell(s.stats),
                      VolumeCorrectionStrength{p.volumeStiff, factor, cellTime, subDt}, p.openSides,
                      p.narrowBand != 0);
    warmStartPressure(m, g, p.noPressureWarmStart != 0, p.noAirScrub != 0);
    // A cold start's first substep gives the body accelerations half a substep's kick (StepSchedule).
    if (coldStart && !p.noPressureWarmStart)
        seedHydrostaticPressure(m, g, p.openSides, p.gravityVector[2] + p.frameAcceleration[2], 0.5f * subDt);
    s.stats.pressureIterations =
        solvePressure(m, s.pressureWork, g, liquid, p.openSides, p.pressureSolver, p.pressureIters);
    countProfiledPressure(s.passClock, liquid.count, s.stats.pressureIterations);
    subtractPressureGradient(m, g, liquid);
    const float residual = measureMaxResidual(m, s.pressureWork, g, liquid, p.openSides);
    if (residual >= 0.0f) s.stats.maxResidual = residual;
    subtractOpenSideGradient(m, g, p.openSides);
    enforceBoundaries(m, g, p.openSides);
}

} // namespace FluidCuda
