// The box and mask fills (kFill, kFillMask): the side fields a new pool must not inherit are reset, the
// pool grows without keeping its particles, the lattice is appended in candidate order, and the count it
// made becomes the live count. Host main thread.
#include "particles/fills.h"

#include "particles/fills_lattice.cuh"
#include "particles/fills_statistics.h"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/pressure/liquid_cells.h"
#include "solver/pool/ordered_append.h"
#include "solver/transfer/particle_sort.h"
#include "solver/solver.h"

#include <algorithm>
#include <cmath>

namespace FluidCuda {

__global__ void kFill(BoxFillLaunch f) {
    const long long t = threadIndex();
    if (t >= f.candidates) return;
    fillBoxCandidate(f, t);
}

__global__ void kFillMask(MaskFillLaunch f) {
    const long long t = threadIndex();
    if (t >= f.candidates) return;
    fillMaskCandidate(f, t);
}

namespace {

template <class T> void zeroIfAllocated(T* array, long long count) {
    if (array) deviceZero(array, count);
}

// What only makes sense for the particles a fill replaces: the run's step counters (the seed of the per-step
// random numbers and the smoothed spray speed), the probe's column tops, the narrow band's labels, ballast
// and held faces and, for a box fill, the foam maps and the surface foam field.
void resetFillSideFields(SolverState& s, bool foamMaps) {
    restartRunCounters(s.stats);
    // The floating-body probe's column tops describe the liquid that is being replaced.
    s.readBack.columnTopKey = 0;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    if (foamMaps) {
        const long long mapCells = static_cast<long long>(kFoamMapSide) * kFoamMapSide;
        zeroIfAllocated(s.foam.map, mapCells);
        zeroIfAllocated(s.foam.mapNext, mapCells);
        for (float* field : {s.foam.fieldA, s.foam.fieldB, s.foam.fieldC})
            zeroIfAllocated(field, s.foam.cells);
    }
    zeroIfAllocated(s.grid.bandDeep, cells);
    zeroIfAllocated(s.grid.bandBallast, cells);
    zeroIfAllocated(s.grid.bandFaceU, uFaceCountOf(g));
    zeroIfAllocated(s.grid.bandFaceV, vFaceCountOf(g));
    zeroIfAllocated(s.grid.bandFaceW, wFaceCountOf(g));
}

// Every whitewater slot free and the claim counter at 0; a fresh window when asked.
void emptyWhitewaterPool(SolverState& s, bool freshWindow) {
    WhitewaterPool& ww = s.whitewater;
    if (!ww.position || ww.capacity <= 0) return;
    clearWhitewaterSlots(ww.position, ww.velocity, ww.capacity);
    zeroIfAllocated(ww.counter, 1);
    if (freshWindow) ww.window = std::min(ww.capacity, kWhitewaterWindowStart);
}

// The cells [first, last] of the grid whose centres the span [a0, a1] covers, so that a box holds what its
// corners enclose to within half a cell on each side (a top on a cell face does not take the cell above it).
// A span that covers no centre but lies on cells keeps the one under its middle: a thin layer asked for is
// still a layer. last < first when none. Clamped in float, so any input converts.
int2 cellSpan(float a0, float a1, float origin, float h, int n) {
    const auto clamped = [&](float c) {
        return static_cast<int>(std::fmax(-1.0f, std::fmin(c, static_cast<float>(n))));
    };
    const float u0 = (a0 - origin) / h, u1 = (a1 - origin) / h;
    const int first = std::max(0, clamped(std::ceil(u0 - 0.5f))),
              last = std::min(n - 1, clamped(std::floor(u1 - 0.5f)));
    if (first <= last) return make_int2(first, last);
    const int touchedFirst = std::max(0, clamped(std::floor(u0))),
              touchedLast = std::min(n - 1, clamped(std::floor(u1)));
    if (touchedFirst > touchedLast) return make_int2(touchedFirst, touchedLast);
    const int middle = std::clamp(clamped(std::floor((u0 + u1) / 2)), touchedFirst, touchedLast);
    return make_int2(middle, middle);
}

// Runs a fill's kernel (launch(order)) as an ordered append from slot 0.
template <class LaunchWith>
void runFill(long long candidates, const NewParticleChannels& out, const LaunchWith& launch) {
    // The ordering arrays take the room of the step's sort and liquid-cell list, which hold nothing between
    // steps and are made again by the next one: a fill then needs no more of the card than stepping does.
    freeParticleSort(g_solver.particleSort);
    freeLiquidCellList(g_solver.pressureWork);
    OrderedAppend(candidates).run(0, AppendTarget{out.counter, out.nextId, out.capacity}, launch);
    cudaDeviceSynchronize();
}

bool zeroAppendCounter(SolverState& s) {
    return s.words.counter && deviceZero(s.words.counter, 1) == cudaSuccess;
}

// After the launch: the particles appended (at most the capacity) become the live pool, the ledger and the
// volume-correction baseline start again, and the particles per cell become the rest density.
int finishFill(SolverState& s, int perCell) {
    cudaDeviceSynchronize();
    std::int32_t appended = 0;
    if (!copyToHost(&appended, s.words.counter, sizeof appended)) appended = 0;
    const int made = std::clamp(appended, 0, s.pool.capacity);
    s.pool.live = made;
    s.stats.filledCount = made;
    std::fill(std::begin(s.stats.ledger), std::end(s.stats.ledger), 0ull);
    s.stats.fillRatio = -1.0f;
    s.stats.fillParticlesPerCell = perCell;
    recordFillMade(made);
    return made;
}

} // namespace
} // namespace FluidCuda

int fillBox(float x0, float y0, float z0, float x1, float y1, float z1, std::uint32_t seed,
            int particlesPerCell) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (!s.setUp) return 0;
    resetFillSideFields(s, true);
    const GridP& g = s.config.grid;
    const int2 x = cellSpan(x0, x1, g.ox, g.h, g.nx);
    const int2 y = cellSpan(y0, y1, g.oy, g.h, g.ny);
    const int2 z = cellSpan(z0, z1, g.oz, g.h, g.nz);
    const int counts[3] = {x.y - x.x + 1, y.y - y.x + 1, z.y - z.x + 1};
    if (counts[0] < 1 || counts[1] < 1 || counts[2] < 1) {
        s.pool.live = 0;
        emptyWhitewaterPool(s, true);
        zeroIfAllocated(s.grid.cellCount, cellCountOf(g));
        zeroIfAllocated(s.grid.density, cellCountOf(g));
        s.stats.fillRatio = -1.0f;
        return 0;
    }
    const long long cells = static_cast<long long>(counts[0]) * counts[1] * counts[2];
    const FillPlan plan = planBoxFill(cells, particlesPerCell, s.config.maxParticles);
    recordFillPlan(plan, counts);
    growParticlePool(static_cast<int>(plan.candidates), false);
    if (zeroAppendCounter(s)) {
        const BoxFillLaunch launch{g,
                                   make_int3(x.x, y.x, z.x),
                                   make_int3(counts[0], counts[1], counts[2]),
                                   plan.perCell,
                                   seed,
                                   plan.candidates,
                                   s.grid.solidMask,
                                   clusterRuleOf(s.tunables),
                                   newParticleChannels(s),
                                   AppendOrder{}};
        runFill(plan.candidates, launch.out, [&](AppendOrder order) {
            BoxFillLaunch ordered = launch;
            ordered.order = order;
            KFX_LAUNCH(kFill, blocksFor(plan.candidates), kBlockThreads)(ordered);
        });
    }
    emptyWhitewaterPool(s, false);
    return finishFill(s, plan.perCell);
}

int fillMask(const std::uint8_t* mask, int particlesPerCell, std::uint32_t seed) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (!s.setUp) return 0;
    resetFillSideFields(s, false);
    if (!mask) return 0;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    std::uint8_t* deviceMask = nullptr;
    if (deviceAlloc(deviceMask, cells) != cudaSuccess) {
        cudaGetLastError();
        return 0;
    }
    if (!copyToDevice(deviceMask, mask, bytesOf<std::uint8_t>(cells)) || !zeroAppendCounter(s)) {
        deviceFree(deviceMask);
        cudaGetLastError();
        return 0;
    }
    const long long marked = std::count_if(mask, mask + cells, [](std::uint8_t m) { return m != 0; });
    if (marked == 0) {
        s.pool.live = 0;
        deviceFree(deviceMask);
        return 0;
    }
    const FillPlan plan = planMaskFill(marked, particlesPerCell, s.config.maxParticles);
    recordFillPlan(plan, {g.nx, g.ny, g.nz});
    growParticlePool(static_cast<int>(std::min<long long>(s.config.maxParticles, plan.candidates)), false);
    const long long candidates = cells * plan.launchedPerCell;
    const MaskFillLaunch launch{g,
                                deviceMask,
                                plan.launchedPerCell,
                                seed,
                                candidates,
                                s.grid.solidMask,
                                clusterRuleOf(s.tunables),
                                newParticleChannels(s),
                                AppendOrder{}};
    runFill(candidates, launch.out, [&](AppendOrder order) {
        MaskFillLaunch ordered = launch;
        ordered.order = order;
        KFX_LAUNCH(kFillMask, blocksFor(candidates), kBlockThreads)(ordered);
    });
    const int made = finishFill(s, plan.perCell);
    deviceFree(deviceMask);
    return made;
}
