// The cluster passes of a frame: soft rigid chunks (ice, crusts) held together by pulls towards their
// centroids, optional walls between neighbouring clusters and optional shape matching to a rest shape,
// with particles breaking off (into smaller clusters when asked) under too much strain.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// True when the tunables and the pool call for the cluster passes this frame.
bool clustersWanted(const SolverState& s);
// Runs the cluster passes over the live particles with the frame time step dt (seconds) and adds the
// frame's breaks to the running total. A buffer that cannot be allocated skips the frame.
void runClusters(SolverState& s, float dt);

} // namespace FluidCuda
