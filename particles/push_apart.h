// The push-apart pass of a substep: particles step down the gradient of the smoothed density (or up it at
// sparse surfaces, as cohesion), evening out clumps the pressure solve leaves behind.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

// True when the step asks for the pass: separation, cohesion or granular material, and noSeparation off.
bool pushApartWanted(const StepParams& params);
// kPushApartN over the live particles, reading the density grid of this substep's transfer and its
// gradient, measured into the face weights' arrays; the substep lasted stepInCellTimes cell times.
void pushParticlesApart(SolverState& s, const StepParams& params, float stepInCellTimes);
// The density's central difference along x, y and z at every cell centre, in rest densities per cell
// (densityGradientAt), into three arrays of a value per cell.
void measureDensityGradient(const float* density, const GridP& g, float inverseRestDensity,
                            float* const (&gradient)[3]);

} // namespace FluidCuda
