// kWWScanFree: lists the free slots of the active window for this step's births and finds the highest
// live slot, which bounds the window's shrink.
#include "solver/core/device_memory.h"
#include "solver/core/launch_shape.h"
#include "solver/core/list_append.cuh"
#include "solver/core/solver_state.h"

namespace FluidCuda {

// Slots a lane-shaped thread of the scan looks at (see appendKept; on a card, one); its highest live one
// goes up with one atomic.
constexpr int kSlotsPerScanThread = 16;

template <int Run>
__global__ void kWWScanFree(const float4* positions, int n, std::int32_t* freeList, WhitewaterScan* scan) {
    std::int32_t highestLive = -1;
    appendKept<Run>(
        threadIndex() * Run, n, &scan->freeCount, n,
        [&](long long slot) {
            const bool isFree = positions[slot].w < 0.0f;
            if (!isFree) highestLive = static_cast<std::int32_t>(slot);
            return isFree;
        },
        [&](long long entry, long long slot) { freeList[entry] = static_cast<std::int32_t>(slot); });
    if (highestLive >= 0) atomicMax(&scan->highestLive, highestLive);
}

namespace whitewater {

void scanFreeSlots(WhitewaterPool& ww) {
    if (!ww.position || !ww.scan || ww.window <= 0) return;
    deviceZero(ww.scan, 1);
    launchRuns<kSlotsPerScanThread>(ww.window, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kWWScanFree<decltype(run)::value>, blocks, threads)
        (ww.position, ww.window, ww.freeList, ww.scan);
    });
}

} // namespace whitewater
} // namespace FluidCuda
