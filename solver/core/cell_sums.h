// The two per-cell 64-bit words the passes that sum floats per cell in fixed point share (the heat's mean,
// the material mixing's sums): allocated on first use at the grid's cell count, zeroed for each pass.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// The scratch sums at the current cell count, zeroed; false (nothing held) when they cannot be had.
bool zeroedCellSums(SolverState& s);

} // namespace FluidCuda
