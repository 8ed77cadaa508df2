// Per-element helpers of the sweeps over the liquid-cell list, and the segment sizes of its scan.
#pragma once

#include "solver/pressure/liquid_cells.h"

namespace FluidCuda {

// One counting thread walks a segment of consecutive cells.
constexpr int kLiquidSegmentCells = 32;

__host__ __device__ __forceinline__ long long listedCell(const long long* cells, long long t) {
    return cells ? cells[t] : t;
}

} // namespace FluidCuda
