// The published foam snapshot behind one lock: publishing swaps the pointer, readers copy it. The copy
// out of the solver happens before the lock is taken, so a render thread never waits on a read-back.
#include "object/output/foam_snapshot.h"

#include "particles/staging.h"
#include "solver/solver.h"

#include <atomic>
#include <mutex>
#include <new>

namespace {

std::mutex publishedLock;
FoamSnapshotPtr published;
std::atomic<int> readers{0};

bool readFoam(FoamSnapshot& snapshot) {
    GridP grid{};
    if (!readSurfaceFoamField(grid, nullptr, 0)) return false;
    const long long cells = cellCountOf(grid);
    try {
        snapshot.foam.assign(static_cast<std::size_t>(cells), 0.0f);
    } catch (const std::bad_alloc&) {
        snapshot.foam.clear();
        return false;
    }
    // The field may have been re-created since the size query; the capacity keeps the copy in bounds and
    // the record of the copy is the one kept.
    if (!readSurfaceFoamField(grid, snapshot.foam.data(), cells) || cellCountOf(grid) != cells) {
        snapshot.foam.clear();
        return false;
    }
    snapshot.foamGrid = grid;
    return true;
}

bool readVelocity(FoamSnapshot& snapshot) {
    GridP grid{};
    if (!readCellVelocities(grid, nullptr, nullptr, nullptr, 0)) return false;
    snapshot.simCellSize = grid.h;
    const long long cells = cellCountOf(grid);
    if (cells <= 0) return false;
    try {
        for (std::vector<float>& component : snapshot.velocity)
            component.assign(static_cast<std::size_t>(cells), 0.0f);
    } catch (const std::bad_alloc&) {
        for (std::vector<float>& component : snapshot.velocity)
            component.clear();
        return false;
    }
    if (!readCellVelocities(grid, snapshot.velocity[0].data(), snapshot.velocity[1].data(),
                            snapshot.velocity[2].data(), cells)) {
        for (std::vector<float>& component : snapshot.velocity)
            component.clear();
        return false;
    }
    snapshot.velocityGrid = grid;
    return true;
}

void replacePublished(FoamSnapshotPtr next) {
    FoamSnapshotPtr old;
    {
        std::lock_guard<std::mutex> hold(publishedLock);
        old = std::move(published);
        published = std::move(next);
    }
    // The old snapshot is released outside the lock: the last reader may be the one freeing it.
}

} // namespace

void publishFoamSnapshot(TimeValue t, const Matrix3* domainToWorld) {
    if (readers.load() <= 0) {
        replacePublished(nullptr);
        return;
    }
    std::shared_ptr<FoamSnapshot> snapshot;
    try {
        snapshot = std::make_shared<FoamSnapshot>();
    } catch (const std::bad_alloc&) {
        replacePublished(nullptr);
        return;
    }
    snapshot->time = t;
    if (domainToWorld) {
        snapshot->placed = true;
        snapshot->worldToDomain = Inverse(*domainToWorld);
    }
    readFoam(*snapshot);
    readVelocity(*snapshot);
    replacePublished(std::move(snapshot));
}

FoamSnapshotPtr latestFoamSnapshot() {
    std::lock_guard<std::mutex> hold(publishedLock);
    return published;
}

void dropFoamSnapshot() {
    replacePublished(nullptr);
}

void addFoamSnapshotReader() {
    ++readers;
}

void removeFoamSnapshotReader() {
    --readers;
}
