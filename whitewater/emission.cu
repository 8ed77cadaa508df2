// The whitewater emitters and the two counts the foam coverage throttle reads. One thread per run of liquid
// particles, births handed out in particle order (per column for the surface count, per slot for the foam
// count).
#include "solver/core/launch_shape.h"
#include "whitewater/emission_kernels.h"
#include "whitewater/emitters.cuh"
#include "whitewater/whitewater_passes.h"

namespace FluidCuda {

using whitewater::Births;
using whitewater::EmitParams;

template <int Run> __global__ void kWWEmit(EmitParams params) {
    whitewater::emitInOrder<Run>(
        params, [&](long long i, bool firstLook) { return whitewater::planWhitewater(params, i, firstLook); },
        [&](const whitewater::EmissionPlan& plan, Births& births) {
            whitewater::bearWhitewater(params, plan, births);
        });
}

template <int Run> __global__ void kFoamSeed(EmitParams params) {
    whitewater::emitInOrder<Run>(
        params, [&](long long i, bool) { return whitewater::planSurfaceFoam(params, i); },
        [&](const whitewater::SingleBirthPlan& plan, Births& births) {
            giveBirth(births, plan.p, plan.v, 0);
        });
}

template <int Run> __global__ void kFireEmit(EmitParams params) {
    whitewater::emitInOrder<Run>(
        params, [&](long long i, bool) { return whitewater::planEmber(params, i); },
        [&](const whitewater::SingleBirthPlan& plan, Births& births) {
            giveBirth(births, plan.p, plan.v, 3);
        });
}

// After an emitter's births: the next emitter claims after them, and the event counter holds the particles
// chosen to emit (within the budget or not).
__global__ void kEndEmission(WhitewaterScan* scan, const std::int32_t* births, const std::int32_t* events,
                             std::int32_t* eventCounter) {
    if (threadIndex() != 0) return;
    scan->claimCursor += *births;
    if (eventCounter) *eventCounter = *events;
}

// The emission's deposits added to the foam map, and cleared for the next step.
__global__ void kAddFoamDeposits(float* map, unsigned long long* deposits) {
    const long long cell = threadIndex();
    if (cell >= static_cast<long long>(kFoamMapSide) * kFoamMapSide || deposits[cell] == 0) return;
    map[cell] += static_cast<float>(static_cast<double>(deposits[cell]) / whitewater::kFoamDepositScale);
    deposits[cell] = 0;
}

// The first occupied cell from the top of a column that is not solid counts the column as surface; solid
// occupied cells are looked through.
__global__ void kCountSurface(const std::int32_t* cellCount, const std::uint8_t* solidMask, GridP g,
                              std::int32_t* out) {
    const long long column = threadIndex();
    std::int32_t surface = 0;
    if (column < static_cast<long long>(g.nx) * g.ny) {
        const int x = static_cast<int>(column % g.nx), y = static_cast<int>(column / g.nx);
        for (int z = g.nz - 1; z >= 0; --z) {
            const long long cell = cellIndex(g, x, y, z);
            if (cellCount[cell] != 0 && !(solidMask && solidMask[cell])) {
                surface = 1;
                break;
            }
        }
    }
    kfxBlockAdd(out, surface);
}

__global__ void kCountFoam(const float4* positions, const float4* velocities, int n, std::int32_t* out) {
    const long long slot = threadIndex();
    const bool foam = slot < n && positions[slot].w >= 0.0f && fabsf(velocities[slot].w) < 1.0f;
    kfxBlockAdd(out, foam ? 1 : 0);
}

namespace whitewater {

namespace {

// The three launches of the ordered hand-out (ordered_births.cuh) with the scans between them; nothing is
// born when the run arrays cannot be had.
// launch(run, blocks, threads, params) launches the emitter's kernel with `run` particles a thread.
template <class Launch> void emitOrdered(EmitParams e, WhitewaterPool& ww, const Launch& launch) {
    if (e.live <= 0 || !e.pool.scan) return;
    launchRuns<kParticlesPerEmitThread>(e.live, [&](auto shape, unsigned blocks, int threads) {
        const long long runs = runsFor(e.live, decltype(shape)::value);
        if (!runsReady(ww.runs, runs)) return;
        WhitewaterRuns& r = ww.runs;
        e.runs = EmitRunArrays{r.events, r.chosen, r.counts, r.eventStarts, r.starts};
        e.phase = EmitPhase::Choose;
        launch(shape, blocks, threads, e);
        scanRuns(r, r.events, r.eventStarts, runs);
        e.phase = EmitPhase::Budget;
        launch(shape, blocks, threads, e);
        scanRuns(r, r.counts, r.starts, runs);
        e.phase = EmitPhase::Birth;
        launch(shape, blocks, threads, e);
        KFX_LAUNCH(kEndEmission, 1, 1)(e.pool.scan, r.starts + runs, r.eventStarts + runs, e.eventCounter);
    });
}

} // namespace

void launchWhitewaterEmit(const EmitParams& params, WhitewaterPool& ww, float* foamMap) {
    emitOrdered(params, ww, [](auto shape, unsigned blocks, int threads, const EmitParams& e) {
        KFX_LAUNCH(kWWEmit<decltype(shape)::value>, blocks, threads)(e);
    });
    if (foamMap && params.foamMapDeposits)
        KFX_LAUNCH(kAddFoamDeposits, blocksFor(static_cast<long long>(kFoamMapSide) * kFoamMapSide),
                   kBlockThreads)
    (foamMap, params.foamMapDeposits);
}

void launchFoamSeed(const EmitParams& params, WhitewaterPool& ww) {
    emitOrdered(params, ww, [](auto shape, unsigned blocks, int threads, const EmitParams& e) {
        KFX_LAUNCH(kFoamSeed<decltype(shape)::value>, blocks, threads)(e);
    });
}

void launchFireEmit(const EmitParams& params, WhitewaterPool& ww) {
    emitOrdered(params, ww, [](auto shape, unsigned blocks, int threads, const EmitParams& e) {
        KFX_LAUNCH(kFireEmit<decltype(shape)::value>, blocks, threads)(e);
    });
}

void launchCoverageCounts(const WWGrid& grid, const WhitewaterPool& ww, std::int32_t* counts) {
    const long long columns = static_cast<long long>(grid.g.nx) * grid.g.ny;
    KFX_LAUNCH(kCountSurface, blocksFor(columns), kBlockThreads)(grid.cellCount, grid.solid, grid.g, counts);
    if (ww.window > 0) KFX_LAUNCH(kCountFoam, blocksFor(ww.window), kBlockThreads)
    (ww.position, ww.velocity, ww.window, counts + 1);
}

} // namespace whitewater
} // namespace FluidCuda
