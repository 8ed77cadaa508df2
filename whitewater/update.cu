// kWWUpdate: one frame of every live whitewater particle in the active window. Each thread touches only
// its own slot, so the result does not depend on scheduling.
#include "solver/core/launch.h"
#include "whitewater/update.cuh"

namespace FluidCuda {

__global__ void kWWUpdate(whitewater::UpdateParams params) {
    const long long slot = threadIndex();
    if (slot >= params.window) return;
    whitewater::updateSlot(params, slot);
}

namespace whitewater {

void launchWhitewaterUpdate(const UpdateParams& params) {
    if (!params.position || !params.velocity || params.window <= 0) return;
    KFX_LAUNCH(kWWUpdate, blocksFor(params.window), kBlockThreads)(params);
}

} // namespace whitewater
} // namespace FluidCuda
