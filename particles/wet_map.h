// The wet fields of the frame step: the per-substep count of water particles per cell (wetSource, which
// makes wet granular material grip), and the per-frame wet map of collider surfaces with its summary.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

// With the wet-sand grip set: wetSource = the water particles per cell, marking it written for the
// particle update.
void countWetSource(SolverState& s);
// With wetMap set: the map allocated (zeroed) for the current cell count when needed, one wetting or
// drying step of dt, and the summary (wet cells, their mean and the maximum wetness). Switched off, the
// summary reads 0 and the map keeps its values.
void updateWetMap(SolverState& s, const StepParams& params);

} // namespace FluidCuda
