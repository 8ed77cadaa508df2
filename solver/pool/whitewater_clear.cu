// kWWClear: marks whitewater slots free (position w = -1). Set-up, the fill, uploads and the whitewater
// switch clear the pool through clearWhitewaterSlots.
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

__global__ void kWWClear(float4* positions, long long n) {
    const long long slot = threadIndex();
    if (slot >= n) return;
    positions[slot].w = -1.0f;
}

void clearWhitewaterSlots(float4* positions, long long n) {
    if (!positions || n <= 0) return;
    KFX_LAUNCH(kWWClear, blocksFor(n), kBlockThreads)(positions, n);
}

} // namespace FluidCuda
