// kWWScanFree: lists the free slots of the active window for this step's births and finds the highest
// live slot, which bounds the window's shrink.
#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

__global__ void kWWScanFree(const float4* positions, int n, std::int32_t* freeList, WhitewaterScan* scan) {
    const long long slot = threadIndex();
    if (slot >= n) return;
    if (positions[slot].w < 0.0f)
        freeList[atomicAdd(&scan->freeCount, 1)] = static_cast<std::int32_t>(slot);
    else
        atomicMax(&scan->highestLive, static_cast<std::int32_t>(slot));
}

namespace whitewater {

void scanFreeSlots(WhitewaterPool& ww) {
    if (!ww.position || !ww.scan || ww.window <= 0) return;
    deviceZero(ww.scan, 1);
    KFX_LAUNCH(kWWScanFree, blocksFor(ww.window), kBlockThreads)
    (ww.position, ww.window, ww.freeList, ww.scan);
}

} // namespace whitewater
} // namespace FluidCuda
