// Host side of the viscosity pass: the sweep count and weight of a substep, and the sweeps themselves.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

struct ViscositySweeps {
    int count;
    float weight; // of each sweep, at most 0.9
};

// v = viscosity x subDt. Legacy: viscIters sweeps of min(v, 0.9); otherwise clamp(viscIters + trunc(v /
// 0.9), 1, 48) sweeps sharing v, each at most 0.9.
ViscositySweeps viscositySweeps(float viscosity, int viscIters, bool legacy, float subDt);

// When viscosity exceeds 0.001 and viscIters is above 0: the sweeps over u, v and w (each sweep exchanges
// a face array with its weight array), yield h x yieldHold, then the walls and solid faces.
void applyViscosity(MacGrid& m, const GridP& g, const StepParams& params, float subDt);

} // namespace FluidCuda
