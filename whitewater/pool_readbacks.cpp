// The small read-backs beside the whitewater pool: its memory mode, the spray speed handed to the last
// step, the mean liquid height of the columns, the wet-map summary and the foam coverage of the throttle;
// and the bake's reset of the pool.
#include "solver/device_memory.h"
#include "solver/exchange_copy.h"
#include "solver/solver.h"
#include "whitewater/whitewater_passes.h"

#include <vector>

using FluidCuda::g_solver;

void resetWhitewater() {
    FluidCuda::whitewater::clearWhitewaterPool(g_solver);
    FluidCuda::whitewater::clearSurfaceFoam(g_solver);
}

int getWhitewaterMemoryMode() {
    if (!g_solver.setUp) return 0;
    if (g_solver.whitewaterMapped) return 1;
    return g_solver.whitewaterInHostMemory && g_solver.mappedFailed ? -1 : 0;
}

float getSpraySpeed() {
    return g_solver.setUp ? g_solver.stats.spraySpeedUsed : 0.0f;
}

float getMeanFluidHeight() {
    if (!g_solver.setUp || !g_solver.grid.cellCount) return 0.0f;
    const GridP& g = g_solver.config.grid;
    std::vector<std::int32_t> counts(static_cast<std::size_t>(cellCountOf(g)));
    if (!FluidCuda::copyToHost(counts.data(), g_solver.grid.cellCount, counts.size() * sizeof(std::int32_t)))
        return 0.0f;
    double sum = 0.0;
    long long columns = 0;
    for (int y = 0; y < g.ny; ++y)
        for (int x = 0; x < g.nx; ++x)
            for (int z = g.nz - 1; z >= 0; --z)
                if (counts[static_cast<std::size_t>(cellIndex(g, x, y, z))] != 0) {
                    sum += z + 1;
                    ++columns;
                    break;
                }
    return columns > 0 ? static_cast<float>(sum / static_cast<double>(columns) * g.h) : 0.0f;
}

float getWetMean() {
    return g_solver.setUp ? g_solver.wet.mean : 0.0f;
}

int getWetCellCount() {
    return g_solver.setUp ? g_solver.wet.wetCells : 0;
}

float getWetMax() {
    return g_solver.setUp ? g_solver.wet.max : 0.0f;
}

bool getFoamCoverageStats(int& surfaceCells, int& foamParticles, float& seedRate) {
    const FluidCuda::WhitewaterPool& ww = g_solver.whitewater;
    surfaceCells = g_solver.setUp ? ww.surfaceCells : 0;
    foamParticles = g_solver.setUp ? ww.foamParticles : 0;
    seedRate = g_solver.setUp ? ww.effectiveSeedRate : 0.0f;
    return g_solver.setUp;
}
