// The collider voxeliser: the nodes of the collider list become the fluid object's collider grid (solid,
// owner, velocity, fine mask), uploaded to the solver; rebuilt only when a collider, the list or one of
// the build's settings changed.
#pragma once

#include <maxtypes.h>

class KestrineFluidObject;

// Rebuilds and uploads the collider grid for the scene at t when something changed since the last build;
// colliderVoxelFlag tells which. Collider velocities are their motion since the last build divided by the
// scene time between the two builds, so a build per substep sees the real speed. Without a solver it does
// nothing; when memory runs out the last grid stays (voxeliserText says so) and the next call tries again.
// The work is bounded whatever the meshes: a face is sampled only where it lies in the grid, every sample
// comes from one budget per build, and what that costs (coarse faces, skipped faces that are no numbers, a
// mesh too far out for floats to place in a cell) is logged once as a warning.
void buildColliderGrid(KestrineFluidObject& object, TimeValue t);
