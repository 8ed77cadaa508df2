// kG2PLanes, the grid-to-particle update kStencilLanes particles a thread: the CPU layer's shape of kG2P.
#include "solver/g2p/g2p_lanes.h"

#include "solver/core/launch.h"
#include "solver/g2p/g2p_lanes.cuh"

namespace FluidCuda {

// Set by runGridToParticle (g2p.cu) before each launch.
extern __constant__ G2PParams c_g2p;

__global__ void kG2PLanes() {
    const long long first = threadIndex() * kStencilLanes;
    if (first >= c_g2p.live) return;
    g2p::updateParticles(c_g2p, first);
}

void runGridToParticleInLanes(long long live) {
    KFX_LAUNCH(kG2PLanes, warpBlocksFor(live, kStencilLanes), kWarpBlockThreads)();
}

} // namespace FluidCuda
