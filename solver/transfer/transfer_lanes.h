// The CPU layer's lane-shaped splat of a pool sorted by cell (solver/core/launch_shape.h).
#pragma once

#include "solver/core/launch_shape.h"
#include "solver/transfer/transfer.cuh"

namespace FluidCuda {

#if KFX_LANE_SHAPES
// Adds the sorted pool's particles to the face sums: the eight colours of blocks of cells one after another.
void splatSortedInLanes(const SortedSplat& in);
#endif

} // namespace FluidCuda
