// The passes between materials of one frame: heat exchange and density separation. Both need two or more
// materials in use and share two per-cell scratch grids.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

// Heat exchange (when switched on with a rate and temperature is on), then separation (when its strength
// is set), each only with two or more materials in use; dt is the frame time step.
void mixMaterials(SolverState& s, const StepParams& params);

} // namespace FluidCuda
