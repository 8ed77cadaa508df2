// The liquid's surface level per cell, from the particles: the signed distance the pressure solve places its
// free surface at, between a liquid cell's centre and an air cell's, rather than at whole cells.
#pragma once

#include "solver/core/solver_state.h"
#include "solver/transfer/transfer.h"

namespace FluidCuda {

// The fill's splat, the smoothing and kLevelOfFill into m.surfaceLevel, marked written. Not under the narrow
// band: its deep cells hold their liquid as a count without particles, so the surface stays at whole cells.
// sorted is the pool as the substep's splat sorted it, unchanged since: the fill's splat then runs in block
// colours without atomics; without cell starts it sums runs of the pool in windows (kSplatFill).
void measureSurfaceLevel(SolverState& s, bool narrowBand, SortedPool sorted);

// The level the pressure passes read: null (the surface at whole cells) until a substep has measured it.
inline const float* surfaceLevelOf(const MacGrid& m) {
    return m.surfaceLevelWritten ? m.surfaceLevel : nullptr;
}

} // namespace FluidCuda
