// The main pool's splat as a gather: particles sorted into node columns (y, z), then one thread per node
// row adding the particles of the columns around it, in index order, so that no node takes a float atomic
// and the field never depends on the order threads ran in.
#pragma once

#include "surface/mesher/liquid_depth.h"
#include "surface/mesher/mesher_views.h"

struct SpGrid;

namespace FluidCuda {

// Splats the live main-pool particles into the mesher's targets through the column sort, leaving out those
// deep inside by `depth`; false (nothing added, error cleared) when its arrays cannot be had, and the
// caller splats with atomics instead. The arrays stay in the mesher's buffers for the next pass while the
// device has memory to spare.
bool splatMainPoolByColumns(const GridP& nodes, const SplatShape& settings, const CellGrid& density,
                            const CellGrid& foam, const SplatTargets& targets, const LiquidDepth& depth);

// The same into the active bricks of a sparse pass: the nodes of inactive bricks take nothing. Its arrays
// are given back after the pass.
bool splatMainPoolIntoBricks(const SpGrid& grid, const SplatShape& settings, const CellGrid& density,
                             const CellGrid& foam, const SplatTargets& targets, const LiquidDepth& depth);

} // namespace FluidCuda
