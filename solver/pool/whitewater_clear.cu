// kWWClear: marks whitewater slots free (position w = -1). Set-up, the fill, uploads and the whitewater
// switch clear the pool through clearWhitewaterSlots. A cleared slot holds zeros besides: cache frames copy
// the pool's slots, free ones included, and a slot never written since its allocation would carry whatever
// the memory held into the file, different on every run.
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

__global__ void kWWClear(float4* positions, float4* velocities, long long n) {
    const long long slot = threadIndex();
    if (slot >= n) return;
    positions[slot] = make_float4(0.0f, 0.0f, 0.0f, -1.0f);
    velocities[slot] = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
}

void clearWhitewaterSlots(float4* positions, float4* velocities, long long n) {
    if (!positions || !velocities || n <= 0) return;
    KFX_LAUNCH(kWWClear, blocksFor(n), kBlockThreads)(positions, velocities, n);
}

} // namespace FluidCuda
