// The stages of one sparse-brick mesher pass (buildSparseSurfaceMesh): the brick grid, the active bricks
// and their slots, the brick storage, the field over the bricks and the march. Internal to the mesher.
#pragma once

#include "surface/mesher/liquid_depth.h"
#include "surface/mesher/mesher_params.h"

#include "surface/sparse/sparse_grid.cuh"

#include <cstdint>

namespace FluidCuda {

// Same contract as buildSurfaceMesh; buildSurfaceMesh hands a main-pool pass here when its sparse field is
// set and snow is off.
std::int32_t buildSparseSurfaceMesh(const MesherParams& params);

// The brick grid of refinement r over the simulation grid sim: the dense lattice of the full height cut
// into bricks (pointers and active count left empty).
SpGrid planBrickGrid(const GridP& sim, float refinement);

// Grows the marked, dilated and slot grids to the grid's bricks and clears the marks. False when the
// device refused them: then every sparse buffer is released.
bool prepareBrickGrid(const SpGrid& grid);

// Marks the bricks of the particles near the liquid's surface and activates those within reach of a mark;
// returns the active bricks (-1 when the count cannot be read, or when the device refused the cells' scratch
// flags: then every sparse buffer is released).
long long activateBricks(const MesherParams& params, const SpGrid& grid, float refinement);

// Leaves out of the active bricks those lying wholly deep inside the liquid by `depth` (none when it is
// null); returns the active bricks left (-1 when the count cannot be read).
long long leaveOutDeepBricks(const SpGrid& grid, const LiquidDepth& depth, long long active);

// Storage bytes a pass of `active` bricks needs: 512 floats per brick for weight, field and scratch, the
// three position sums of the implicit surface and the attribute, plus its slot-list entry.
long long brickStorageBytes(long long active, bool positionSums, bool attribute);

// Gives the active bricks their slots in brick order and fills grid's slot pointers and active count; grows
// the storage to them (with the position sums and attribute when asked) and zeroes what the splat adds to.
// False when the device refused the storage: then every sparse buffer is released.
bool assignBrickStorage(SpGrid& grid, long long active, bool positionSums, bool attribute);

// Splat of the live particles into the active bricks (those deep inside by `depth` left out), then the
// field shaping (implicit surface or weights,
// blur across brick borders, micro detail, foam pinning, attribute); the shaping is false when the device
// refused the blur's brick links, and the pass then yields nothing.
void splatIntoBricks(const MesherParams& params, const SpGrid& grid, float refinement,
                     const LiquidDepth& depth);
bool shapeBrickField(const MesherParams& params, const SpGrid& grid, float refinement,
                     const LiquidDepth& depth);
// pinFoamToField over the bricks' storage: foam whose samples reach an inactive brick stays where it is.
void pinFoamToBricks(const MesherParams& params, const SpGrid& grid, const float* field);

// Reserves the triangle buffer for the active cells and marches every cell whose corners all lie in active
// bricks, once more after an overflow; returns the readable triangles.
int marchBricks(const MesherParams& params, const SpGrid& grid);

// Trace of the pass when KFX_SPTRACE asks for it: the step's name, two counts and a value, with the free
// device memory and the device's state after synchronising.
void traceSparseMesher(const char* step, long long a, long long b, double c);
// Whether a KFX_SPTRACE value (null when unset) turns the trace on: 1 to 7 characters, not starting '0'.
bool sparseTraceRequested(const char* value);
// The trace's log entry, written whatever KFX_SPTRACE says.
void logSparseTrace(const char* step, long long a, long long b, double c);

} // namespace FluidCuda
