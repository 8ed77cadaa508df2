// Grain crushing, once per frame: overstressed grains split into fragments that join the pool.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// True when the crush rate is set, the deformation records exist and the pool has live particles and room.
bool grainCrushWanted(const SolverState& s);
// kGrainCrush with the frame time step dt and seed; live grows by the fragments that fit, and the
// statistics record them and the fragments lost to a full pool.
void crushGrains(SolverState& s, float dt, std::uint32_t seed);

} // namespace FluidCuda
