// The grid-to-particle update as the frame step calls it, once per substep after the pressure projection
// and the viscosity: kG2P over the live particles with this substep's time step.
#pragma once

#include "solver/core/step_params.h"

namespace FluidCuda {

// Launches kG2P with the step's settings, the stored tunables and the APIC and deformation arrays while
// they are valid; subDt in seconds, bodyKickDt the time the body accelerations acted for (the force step's),
// cellTime the step's cell time, frameElapsed the seconds of the frame done when this substep ends (the
// settle ramp's limit rises with them). Nothing without a set-up solver or live particles. A launch error
// stays pending for the step's error check.
void runGridToParticle(const StepParams& step, float subDt, float bodyKickDt, float cellTime,
                       float frameElapsed);

} // namespace FluidCuda
