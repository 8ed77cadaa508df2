// Host side of the deformation statistics (kDefFStat): count, non-finite count, mean, minimum and maximum
// of det F over the particles that carry a deformation gradient, stored in the solver's statistics.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// Measures the statistics of the live particles' F (12 floats per particle); zero when F is not valid,
// live is 0 or the statistics words cannot be had (the error is then cleared).
void measureDeformationStats(SolverState& s);

} // namespace FluidCuda
