// The foam snapshot: what the foam mask texture may read of the simulation, published by the fluid object
// at the end of each evaluation on the main thread. A snapshot is immutable once published and is shared
// through a reference-counted pointer, so a render thread that holds one keeps sampling it while the
// timeline moves on and newer snapshots replace it; no render thread ever calls into the solver.
#pragma once

#include "solver/core/grid.h"

#include <matrix3.h>
#include <maxtypes.h>

#include <memory>
#include <vector>

struct FoamSnapshot {
    TimeValue time = 0; // the scene time of the evaluation that published it
    // The surface foam field, cell (i, j, k) at i + nx (j + ny k); empty without a field.
    GridP foamGrid = {};
    std::vector<float> foam;
    // Cell-centred velocity of the simulation grid, same indexing; empty when it could not be read.
    GridP velocityGrid = {};
    float simCellSize = 0.0f; // the simulation grid's cell size; 0 when it could not be read
    std::vector<float> velocity[3];

    // World space to the fluid domain's own frame (the simulation grid's), from the fluid node's transform
    // at the snapshot's time; without a node the domain's frame is the world.
    bool placed = false;
    Matrix3 worldToDomain;

    bool hasFoam() const { return !foam.empty(); }
    bool hasVelocity() const { return !velocity[0].empty(); }
    Point3 toDomain(const Point3& world) const { return placed ? world * worldToDomain : world; }
};

using FoamSnapshotPtr = std::shared_ptr<const FoamSnapshot>;

// Main thread, end of a fluid evaluation at t: reads the field and the cell velocities into a new snapshot
// and publishes it, when at least one foam mask texture exists (otherwise nothing is read and any old
// snapshot is dropped). A read that fails or cannot be sized publishes a snapshot without that part.
// domainToWorld is the fluid node's object transform at t, null when the fluid is in no node.
void publishFoamSnapshot(TimeValue t, const Matrix3* domainToWorld = nullptr);
// The newest published snapshot, or null. Any thread.
FoamSnapshotPtr latestFoamSnapshot();
// Drops the published snapshot (the solver was released or the scene reset).
void dropFoamSnapshot();

// Foam mask textures register while they exist; snapshots are read only while one does.
void addFoamSnapshotReader();
void removeFoamSnapshotReader();
