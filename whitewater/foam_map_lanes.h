// The CPU layer's lane-shaped step of the ocean foam map (solver/core/launch_shape.h).
#pragma once

#include "solver/core/launch_shape.h"
#include "whitewater/foam_map.cuh"

namespace FluidCuda::whitewater {

#if KFX_LANE_SHAPES
// Writes the step's next map, kStencilLanes map cells of a row a thread.
void launchFoamMapInLanes(const FoamMapStep& step);
#endif

} // namespace FluidCuda::whitewater
