// The CPU layer's lane-shaped grid-to-particle update (solver/core/launch_shape.h).
#pragma once

#include "solver/core/launch_shape.h"

namespace FluidCuda {

#if KFX_LANE_SHAPES
// Launches the update over live particles, kStencilLanes a thread, from the parameters runGridToParticle set.
void runGridToParticleInLanes(long long live);
#endif

} // namespace FluidCuda
