// The vent probe: where the liquid's strongest upward flow leaves its cell, and what surrounds that cell.
// The frame step runs it last; readVentProbe (solver.h) hands the result to the diagnostics.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// kFindVent over the cells, then kProbeVent as one thread. The step zeroes the vent search word when it
// starts, so a step without upward flow probes cell (0, 0, 0). Nothing without a set-up solver; a launch
// error stays pending for the step's error check.
void runVentProbe(SolverState& s);

} // namespace FluidCuda
