// The host side of the frame step's whitewater block: the event budget that keeps a violent frame from
// flooding the pool, the foam coverage throttle, the emitters in their order, the spray speed measure and
// the update; and the fire emission that follows later in the step.
#include "solver/core/step_params.h"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "whitewater/emission_kernels.h"
#include "whitewater/update_kernel.h"
#include "whitewater/whitewater_budget.h"
#include "whitewater/whitewater_passes.h"

#include <algorithm>
#include <cmath>

namespace FluidCuda::whitewater {
namespace {

WWGrid gridOf(const SolverState& s) {
    const MacGrid& m = s.grid;
    return WWGrid{s.config.grid, m.cellCount, m.solidMask, m.faceU, m.faceV, m.faceW, m.density};
}

EmitParams emitParamsOf(SolverState& s, const StepParams& p, std::uint32_t seed) {
    WhitewaterPool& ww = s.whitewater;
    EmitParams e{};
    e.grid = gridOf(s);
    e.pool = PoolSlots{ww.position, ww.velocity, ww.shape, ww.freeList, ww.scan};
    e.positions = s.pool.position;
    e.velocities = s.pool.velocity;
    e.live = s.pool.live;
    e.emissionRate = p.wwRate;
    e.spraySpeed = s.stats.spraySpeedUsed > 1e-4f ? s.stats.spraySpeedUsed : p.wwThresh;
    e.dt = p.dt;
    e.seed = seed;
    e.eventCounter = s.words.counter;
    e.foamOn = p.foamOn;
    e.splashOn = p.splashOn;
    e.mistOn = p.mistOn;
    e.splashSpawn = p.splashSpawn;
    e.foamSpawnSpread = p.foamSpawnSpread;
    e.foamStreakSpacing = p.foamStreakSpacing;
    e.foamStreakLength = p.foamStreakLength;
    e.emitSpeedWeight = p.emitSpeedWeight;
    e.emitChurnWeight = p.emitChurnWeight;
    e.emitConvergeWeight = p.emitConvergeWeight;
    e.emitWaveEdgeWeight = p.emitWaveEdgeWeight;
    e.mistSpawn = p.mistSpawn;
    e.deepBubbles = p.deepBubbles;
    e.foamMap = p.oceanFoamField ? s.foam.map : nullptr;
    e.foamMapDeposits = nullptr;
    e.sprayCounter = ww.sprayCounter;
    e.carbonation = p.carbonation;
    e.fireThreshold = p.fireThreshold;
    e.viscosity = p.viscosity > 0.001f && p.viscIters > 0 ? p.viscosity : 0.0f;
    return e;
}

bool ensureWord(std::int32_t*& word, int count) {
    if (word) return true;
    if (deviceAlloc(word, count) == cudaSuccess) return true;
    cudaGetLastError();
    return false;
}

// The zeroed fixed-point deposits of one foam map, or null when they cannot be had.
unsigned long long* foamDeposits(WhitewaterPool& ww) {
    const long long cells = static_cast<long long>(kFoamMapSide) * kFoamMapSide;
    if (ww.foamMapDeposits) return ww.foamMapDeposits;
    if (deviceAlloc(ww.foamMapDeposits, cells) == cudaSuccess &&
        deviceZero(ww.foamMapDeposits, cells) == cudaSuccess)
        return ww.foamMapDeposits;
    deviceFree(ww.foamMapDeposits);
    cudaGetLastError();
    return nullptr;
}

// t in [0, 1]: how far the foam on the surface is below its coverage target (1 without a target).
float coverageThrottle(SolverState& s, const StepParams& p) {
    WhitewaterPool& ww = s.whitewater;
    if (!p.foamOn || !(p.foamCoverage > 1e-4f)) return 1.0f;
    if (!ensureWord(ww.coverageCounts, 2)) return 1.0f;
    deviceZero(ww.coverageCounts, 2);
    launchCoverageCounts(gridOf(s), ww, ww.coverageCounts);
    std::int32_t counts[2] = {};
    if (!copyToHost(counts, ww.coverageCounts, sizeof counts)) return 1.0f;
    ww.surfaceCells = counts[0];
    ww.foamParticles = counts[1];
    return coverageFactor(p.foamCoverage, counts[0], counts[1]);
}

void emit(SolverState& s, const StepParams& p, std::uint32_t seed) {
    WhitewaterPool& ww = s.whitewater;
    EmitParams e = emitParamsOf(s, p, seed);
    e.budget = eventBudget(p, s.pool.live, ww.capacity);
    deviceZero(s.words.counter, 1);
    keepWindowAndScan(s);
    const bool sprayMeasured = ensureWord(ww.sprayCounter, 1);
    if (sprayMeasured) deviceZero(ww.sprayCounter, 1);
    e.sprayCounter = ww.sprayCounter;
    const float t = coverageThrottle(s, p);
    e.foamSpawn = static_cast<int>(static_cast<float>(p.foamSpawnDensity) * t);
    float* foamMap = p.oceanFoamField ? s.foam.map : nullptr;
    // Without room for the deposits the emission leaves the map as it is.
    if (foamMap) e.foamMapDeposits = foamDeposits(ww);
    if (sprayMeasured) launchWhitewaterEmit(e, ww, foamMap);
    const float rate = foamSeedRateOf(p, t);
    ww.effectiveSeedRate = p.foamOn ? rate : p.foamSeedRate;
    if (rate > 1e-4f) {
        e.seed = seed ^ 0xA5A5A5A5u;
        e.seedRate = rate;
        launchFoamSeed(e, ww);
    }
    std::int32_t spray = 0;
    if (sprayMeasured && copyToHost(&spray, ww.sprayCounter, sizeof spray) && spray > 0)
        s.stats.spraySpeedMeasured = static_cast<float>(spray) / 1024.0f;
}

} // namespace

void runWhitewaterBlock(SolverState& s, const StepParams& p, std::uint32_t seed) {
    if (p.wwEnable)
        emit(s, p, seed);
    else
        keepWindowAndScan(s);
    runSurfaceFoam(s, p);
    launchWhitewaterUpdate(updateParamsOf(s, p));
    bindPoolFoam(s, p);
}

void runFireEmission(SolverState& s, const StepParams& p, std::uint32_t seed) {
    WhitewaterPool& ww = s.whitewater;
    if (!ww.position || ww.capacity <= 0 || s.pool.live <= 0) return;
    if (!p.wwEnable) scanFreeSlots(ww); // with emission on, embers claim from this step's scan
    deviceZero(s.words.counter, 1);
    EmitParams e = emitParamsOf(s, p, seed);
    e.budget = 1 + static_cast<int>(0.04 * ww.capacity);
    launchFireEmit(e, ww);
}

} // namespace FluidCuda::whitewater
