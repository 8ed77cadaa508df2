// The main pool's splat as a gather: particles sorted into node columns (y, z), then one thread per node
// row adding the particles of the columns around it, in index order, so that no node takes a float atomic
// and the field never depends on the order threads ran in.
#pragma once

#include "surface/mesher/liquid_depth.h"
#include "surface/mesher/mesher_views.h"

struct SpGrid;

namespace FluidCuda {

// What a gather splatted: the pool's particles, and the stand-ins of the cells the narrow band holds.
struct GatheredSplat {
    bool pool;
    bool standIns;
};

// Splats the live main-pool particles, and the narrow band's stand-ins after them, into the mesher's targets
// through the column sort, leaving out those deep inside by `depth`. What it could not splat (nothing when
// the sort's arrays cannot be had, the stand-ins when their list cannot) the caller splats with atomics; the
// error is cleared. The arrays stay in the mesher's buffers for the next pass while the device has memory
// to spare.
GatheredSplat splatMainPoolByColumns(const GridP& nodes, const SplatShape& settings, const CellGrid& density,
                                     const CellGrid& foam, const SplatTargets& targets,
                                     const LiquidDepth& depth);

// The same into the active bricks of a sparse pass: the nodes of inactive bricks take nothing. Its arrays
// are given back after the pass.
GatheredSplat splatMainPoolIntoBricks(const SpGrid& grid, const SplatShape& settings, const CellGrid& density,
                                      const CellGrid& foam, const SplatTargets& targets,
                                      const LiquidDepth& depth);

} // namespace FluidCuda
