// The host side of foam binding: the process-wide bin arrays, the pool pass after the whitewater update
// (over a copy of the positions it moves) and the pass over the liquid's foam-tagged particles after the
// block, with its statistics.
#include "solver/core/step_params.h"
#include "solver/core/exchange_copy.h"
#include "whitewater/foam_binding_kernels.h"
#include "whitewater/whitewater_passes.h"

#include <algorithm>

namespace FluidCuda::whitewater {
namespace {

bool ensureBins(FoamField& foam) {
    // Each bin array is allocated once and kept for later steps. If one allocation fails, the CUDA
    // error is cleared so later calls do not see it, and the next call retries only the array that
    // is still missing.
    if (!foam.binCounts && deviceAlloc(foam.binCounts, kBinCount) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    if (!foam.binEntries && deviceAlloc(foam.binEntries, kBinCount * kBinEntries) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    return true;
}

FoamBins binsOf(FoamField& foam, const GridP& g, float bindRadius) {
    // The bin size is the larger of the bind radius in world units and the grid's longer side
    // split into kBinSide bins. For example, with h=0.1, bindRadius=2 and nx=64, ny=32, the first
    // term is 0.2 and the second is 6.4/kBinSide.
    const float binSize =
        std::max(g.h * bindRadius, static_cast<float>(std::max(g.nx, g.ny)) * g.h / kBinSide);
    return FoamBins{foam.binCounts, foam.binEntries, binSize, g.ox, g.oy};
}

// The pool's positions as they stand, for the pass to read while it writes the moved ones.
bool copyPoolPositions(SolverState& s) {
    FoamField& foam = s.foam;
    const int window = s.whitewater.window;
    // The buffer grows only when the window outgrows it. The slot count is zeroed first, so a
    // failed reallocation leaves 0 and the next call reallocates.
    if (foam.bindPositionSlots < window) {
        foam.bindPositionSlots = 0;
        if (!reallocateDevice(foam.bindPositions, window)) return false;
        foam.bindPositionSlots = window;
    }
    if (cudaMemcpy(foam.bindPositions, s.whitewater.position, bytesOf<float4>(window),
                   cudaMemcpyDeviceToDevice) == cudaSuccess)
        return true;
    cudaGetLastError();
    return false;
}

} // namespace

void bindPoolFoam(SolverState& s, const StepParams& p) {
    WhitewaterPool& ww = s.whitewater;
    FoamField& foam = s.foam;
    // The pass is skipped when foamBind is at most 0.001 (a NaN also fails the test), when the
    // pool has no slots, positions or window, or when the bins cannot be allocated.
    if (!(p.foamBind > 0.001f) || ww.capacity <= 0 || !ww.position || ww.window <= 0 || !ensureBins(foam))
        return;
    const GridP& g = s.config.grid;
    const FoamBins bins = binsOf(foam, g, p.foamBindRadius);
    // The bins are cleared and then filled from the positions before they move. The copy is made
    // next, so the bind kernel reads the previous positions while it writes the new ones into
    // ww.position.
    launchFoamBinClear(bins);
    launchFoamBinFill(bins, ww.position, ww.velocity, ww.window);
    if (!copyPoolPositions(s)) return;
    const MacGrid& m = s.grid;
    PoolBindParams params{};
    params.grid =
        WWGrid{g,       m.cellCount, m.exclusionMask ? m.exclusionMask : m.solidMask, m.faceU, m.faceV,
               m.faceW, m.density};
    params.previous = foam.bindPositions;
    params.position = ww.position;
    params.velocity = ww.velocity;
    params.window = ww.window;
    // The radius is turned from cells into world units.
    params.R = g.h * p.foamBindRadius;
    params.foamBind = p.foamBind;
    params.foamLife = p.foamLife;
    params.dt = p.dt;
    params.foamClumping = p.foamClumping;
    launchFoamBind(bins, params);
}

void bindTaggedFoam(SolverState& s, const StepParams& p) {
    FoamField& foam = s.foam;
    // The statistics are zeroed first, so a skipped or failed pass reports no binned particles and
    // no overfull bins.
    foam.binnedCount = 0;
    foam.overfullBins = 0;
    // The pass runs only when cohesion is above 0.001, whitewater classes are on and the liquid
    // has flags and live particles.
    if (!(p.surfaceFoamCohesion > 0.001f) || !p.whitewaterClasses || !s.pool.flags || s.pool.live <= 0 ||
        !ensureBins(foam))
        return;
    const GridP& g = s.config.grid;
    const MacGrid& m = s.grid;
    const FoamBins bins = binsOf(foam, g, p.foamBindRadius);
    TaggedBindParams params{};
    // Unlike the pool pass, this grid always uses the solid mask.
    params.grid = WWGrid{g, m.cellCount, m.solidMask, m.faceU, m.faceV, m.faceW, m.density};
    params.position = s.pool.position;
    params.velocity = s.pool.velocity;
    params.flags = s.pool.flags;
    params.live = s.pool.live;
    params.surfaceOnly = p.foamBindSurfaceOnly;
    params.R = g.h * p.foamBindRadius;
    params.cohesion = p.surfaceFoamCohesion;
    params.foamClumping = p.foamClumping;
    params.foamErosion = p.foamErosion;
    params.dt = p.dt;
    params.foamPattern = p.foamPattern;
    params.patternRadius = p.patternRadius;
    params.patternSpeed = p.patternSpeed;
    params.patternSizeVariation = p.patternSizeVariation;
    params.patternStringy = p.patternStringy;
    params.surfaceLock = p.surfaceLock;
    params.simTime = p.simTime;
    // The order matters: clear, fill from the tagged particles, then bind against the filled bins.
    launchFoamBinClear(bins);
    launchFoamBinFillP(bins, params);
    launchFoamBindP(bins, params);
    // The two-counter statistics buffer is allocated on first use. On failure the counts stay
    // zero.
    if (!foam.bindStatistics && deviceAlloc(foam.bindStatistics, 2) != cudaSuccess) {
        cudaGetLastError();
        return;
    }
    // The counters are zeroed on every call before the statistics kernel writes into them.
    deviceZero(foam.bindStatistics, 2);
    launchFoamBinStat(bins, foam.bindStatistics);
    std::int32_t statistics[2] = {};
    // If the copy to the host fails, binnedCount and overfullBins keep the zeros set at the top.
    if (!copyToHost(statistics, foam.bindStatistics, sizeof statistics)) return;
    foam.binnedCount = statistics[0];
    foam.overfullBins = statistics[1];
}

} // namespace FluidCuda::whitewater
