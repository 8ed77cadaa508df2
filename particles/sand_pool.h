// The sand bed's passes in the frame step: its grains stepped once per frame, and their drag on the liquid,
// splatted once per frame and applied in every substep after the forces, so that the pressure solve and
// the particles see it.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

// True when the step has the bed on, grains exist and the bed drag is set.
bool sandDragWanted(const SolverState& s, const StepParams& params);
// Sums the grains' velocities and counts per cell into the splat grid; false when the grid cannot be
// allocated, which leaves the liquid undragged this frame.
bool splatSand(SolverState& s);
// Relaxes the face velocities towards the splatted grain motion over subDt seconds.
void dragLiquidBySand(SolverState& s, float subDt);
// kSandStep over the grains with the frame time step.
void stepSandGrains(SolverState& s, const StepParams& params);

} // namespace FluidCuda
