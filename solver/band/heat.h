// Host side of the heat passes of a substep: the per-cell mean temperature and the combustion of fuel.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

// temperatureGrid = the mean temperature of the live particles per cell (0 in cells without one), which
// marks the grid written for conduction; the sums are in fixed point, the same in any thread order (without
// room for them the grid keeps the mean it had).
void scatterTemperature(SolverState& s);
// Fuel burns where the particle or its cell is at fireThreshold or above (subDt in seconds).
void burnParticleFuel(SolverState& s, const StepParams& params, float subDt);

} // namespace FluidCuda
