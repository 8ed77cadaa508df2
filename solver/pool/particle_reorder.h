// The main pool put into a given order of its live particles. With the order of a sort by cell, the passes
// that walk the particles cell by cell read them in memory order, and the passes over the pool meet the
// grid's cells in turn instead of at random.
#pragma once

#include "solver/core/solver_state.h"

#include <cstdint>

namespace FluidCuda {

// Slot s of every channel takes the live particle order[s] (order being a permutation of 0..live-1): ids,
// flags and every optional array that covers the live particles move with their particle, and nothing
// beyond live is touched. The double-buffered channels gather into their swaps; the optional arrays need no
// second copy of themselves: they go four floats a particle at a time through the position swap, free once
// the positions have moved. False, with the pool as it was, when an error is pending after the first
// gather's launch (left for the step to report).
bool reorderParticles(ParticlePool& pool, const std::int32_t* order);

} // namespace FluidCuda
