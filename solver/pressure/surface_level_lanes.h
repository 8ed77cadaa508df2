// The CPU layer's lane-shaped splats of the surface fill (solver/core/launch_shape.h).
#pragma once

#include "solver/core/launch_shape.h"
#include "solver/transfer/transfer.h"

#include <cstdint>

namespace FluidCuda {

#if KFX_LANE_SHAPES
// Adds the weights of the live particles to the integer fill sums: through the sort's cell starts when
// the pool is sorted, else in runs of particles.
void splatSurfaceFillInLanes(const float4* position, long long live, SortedPool sorted,
                             const std::uint8_t* solidMask, const GridP& g, unsigned int* fill);
#endif

} // namespace FluidCuda
