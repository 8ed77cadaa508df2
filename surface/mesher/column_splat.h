// The mesher's splats as a gather: the main pool's particles, or the whitewater slots of a shell, sorted
// into node columns (y, z), then one thread per node row adding the particles of the columns around it, in
// index order, so that no node takes a float atomic and the field never depends on the order threads ran in.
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

// Splats the whitewater slots of the classes in classMask (selectedWhitewaterClass), spheres of `radius` fine
// cells carrying the life they have left, into the dense lattice's targets through the column sort; free
// slots and slots of other classes take no place in it. False, with nothing added and the error cleared,
// when the sort's arrays or the list of the slots cannot be had: the caller then splats them with atomics.
// The arrays stay for the next pass as the main pool's do.
bool splatWhitewaterByColumns(const GridP& nodes, int classMask, float radius, const SplatTargets& targets);

} // namespace FluidCuda
