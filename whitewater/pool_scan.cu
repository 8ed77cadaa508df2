// kWWScanFree: lists the free slots of the active window, in slot order, for this step's births and finds
// the highest live slot, which bounds the window's shrink. A first launch counts each run's free slots, a
// scan gives the runs their first entries, and a second launch writes the list.
#include "solver/core/device_memory.h"
#include "solver/core/launch_shape.h"
#include "solver/core/solver_state.h"
#include "whitewater/slot_runs.cuh"
#include "whitewater/whitewater_passes.h"

namespace FluidCuda {

// Slots a lane-shaped thread of the scan looks at; on a card, one.
constexpr int kSlotsPerScanThread = 16;

// Counting (runStarts null): each run's free slots into runCounts, its highest live one into the record.
// Writing: the free slots into freeList from the run's start, and the count into the record.
template <int Run>
__global__ void kWWScanFree(const float4* positions, int n, std::int32_t* freeList, WhitewaterScan* scan,
                            std::int32_t* runCounts, const std::int32_t* runStarts) {
    const long long run = threadIndex();
    const long long runs = whitewater::runsFor(n, Run);
    if (run >= runs) return;
    const auto isFree = [&](long long slot) { return positions[slot].w < 0.0f; };
    if (runStarts) {
        whitewater::writeKeptInRun<Run>(
            run, n, runStarts[run], n, isFree,
            [&](long long entry, long long slot) { freeList[entry] = static_cast<std::int32_t>(slot); });
        if (run == 0) scan->freeCount = runStarts[runs];
        return;
    }
    const std::int32_t free = whitewater::countKeptInRun<Run>(run, n, isFree);
    runCounts[run] = free;
    const long long first = run * Run;
    if (free == runEnd(first, n, Run) - first) return;
    for (long long slot = runEnd(first, n, Run) - 1; slot >= first; --slot)
        if (!isFree(slot)) {
            atomicMax(&scan->highestLive, static_cast<std::int32_t>(slot));
            break;
        }
}

namespace whitewater {

void scanFreeSlots(WhitewaterPool& ww) {
    if (!ww.position || !ww.scan || ww.window <= 0) return;
    deviceZero(ww.scan, 1);
    launchRuns<kSlotsPerScanThread>(ww.window, [&](auto shape, unsigned blocks, int threads) {
        constexpr int Run = decltype(shape)::value;
        const long long runs = runsFor(ww.window, Run);
        // Without its run arrays the scan finds no free slot, and the step gives no births.
        if (!runsReady(ww.runs, runs)) return;
        KFX_LAUNCH(kWWScanFree<Run>, blocks, threads)
        (ww.position, ww.window, ww.freeList, ww.scan, ww.runs.counts, nullptr);
        scanRuns(ww.runs, ww.runs.counts, ww.runs.starts, runs);
        KFX_LAUNCH(kWWScanFree<Run>, blocks, threads)
        (ww.position, ww.window, ww.freeList, ww.scan, ww.runs.counts, ww.runs.starts);
    });
}

} // namespace whitewater
} // namespace FluidCuda
