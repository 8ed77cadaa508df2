// Teardown of the solver: every array that depends on the grid or the pool goes, so the next set-up
// re-creates each at its new size on first use. Process-lifetime words (reduction slots, bins) stay.
#include "particles/avalanche.h"
#include "solver/core/mesher_arrays.h"
#include "solver/pressure/liquid_cells.h"
#include "solver/pool/particle_channels.h"
#include "solver/transfer/particle_sort.h"
#include "solver/solver.h"
#include "whitewater/whitewater_passes.h"

#include <algorithm>

namespace FluidCuda {
namespace {

// Frees the particle channels and every optional per-particle array, then zeroes the capacity, the
// live count, the slot counts and the valid flags, so that no count or flag still describes memory
// that has gone.
void freePool(ParticlePool& pool) {
    freeParticleChannels(pool);
    for (float** array : {&pool.deformation, &pool.deformationSwap, &pool.apic})
        deviceFree(*array);
    deviceFree(pool.nextId);
    deviceFree(pool.clusterRest);
    pool.capacity = 0;
    pool.live = 0;
    pool.deformationSlots = pool.apicSlots = pool.clusterRestSlots = 0;
    pool.deformationValid = pool.apicValid = false;
}

// Grouped by element type because each braced list must hold pointers of a single type; deviceFree
// runs on each pointer in turn.
void freeGrid(MacGrid& grid) {
    for (float** array :
         {&grid.faceU,         &grid.faceV,     &grid.faceW,           &grid.weightU,     &grid.weightV,
          &grid.weightW,       &grid.savedU,    &grid.savedV,          &grid.savedW,      &grid.bandFaceU,
          &grid.bandFaceV,     &grid.bandFaceW, &grid.pressure,        &grid.pressureAlt, &grid.divergence,
          &grid.solidVelocity, &grid.density,   &grid.temperatureGrid, &grid.wetSource,   &grid.surfaceLevel})
        deviceFree(*array);
    for (std::int32_t** array :
         {&grid.cellCount, &grid.bandDistance, &grid.bandDistanceAlt, &grid.bandBallast, &grid.bandHeldCount})
        deviceFree(*array);
    deviceFree(grid.bandHeldMaterial);
    deviceFree(grid.bandHeldHeat);
    for (std::uint8_t** array : {&grid.solidMask, &grid.exclusionMask, &grid.bandDeep})
        deviceFree(*array);
    deviceFree(grid.colliderIds);
    // With surfaceLevelWritten false, surfaceLevelOf returns null, so the pressure passes of a new
    // grid put the surface at whole cells until a substep measures it again.
    grid.temperatureGridWritten = grid.wetSourceWritten = grid.surfaceLevelWritten = grid.bandHolds = false;
}

// Mapped blocks are freed through their host pointers only. The device views come from
// cudaHostGetDevicePointer on those same blocks, so they are nulled, not freed.
void freeWhitewater(WhitewaterPool& ww, bool mapped) {
    if (mapped) {
        hostMappedFree(ww.hostPosition);
        hostMappedFree(ww.hostVelocity);
        hostMappedFree(ww.hostShape);
        ww.position = ww.velocity = ww.shape = nullptr;
    } else {
        deviceFree(ww.position);
        deviceFree(ww.velocity);
        deviceFree(ww.shape);
    }
    deviceFree(ww.counter);
    deviceFree(ww.freeList);
    deviceFree(ww.scan);
    deviceFree(ww.staging);
    deviceFree(ww.stagingVelocity);
    // The size goes with its buffer, so the next use sees no staging room.
    ww.stagingSize = 0;
    whitewater::freeRuns(ww.runs);
    deviceFree(ww.foamMapDeposits);
    deviceFree(ww.sprayCounter);
    deviceFree(ww.coverageCounts);
    ww.capacity = 0;
    ww.window = 0;
}

// Frees the step's work arrays, read-back buffers, foam fields, sand, whitewater and small device
// words. The host census copy is zeroed, as set-up zeroes it, so no count from the old grid is
// read as current.
void freeSideSystems(SolverState& s) {
    deviceFree(s.forceMap.map);
    s.forceMap.allocatedSide = 0;
    s.forceMap.side = 0;
    deviceFree(s.clusters.accumulator);
    deviceFree(s.clusters.matrices);
    deviceFree(s.clusters.sums);
    deviceFree(s.clusters.moments);
    s.clusters.slots = 0;
    deviceFree(s.words.census);
    std::fill(std::begin(s.words.censusHost), std::end(s.words.censusHost), 0);
    for (float** array : {&s.pressureWork.r, &s.pressureWork.z, &s.pressureWork.p, &s.pressureWork.q})
        deviceFree(*array);
    deviceFree(s.pressureWork.dotPartials);
    s.pressureWork.cells = 0;
    // The liquid-cell list and the particle sort are claimed again by allocateStepArrays at the
    // next set-up.
    freeLiquidCellList(s.pressureWork);
    freeParticleSort(s.particleSort);

    ReadBackBuffers& rb = s.readBack;
    deviceFree(rb.materialCounts);
    deviceFree(rb.dominantMaterial);
    rb.materialCells = 0;
    deviceFree(rb.topSurface);
    rb.topSurfaceSize = 0;
    deviceFree(rb.staged);
    deviceFree(rb.stagedVelocity);
    deviceFree(rb.stagedTags);
    rb.stagedCapacity = 0;
    for (float*& grid : rb.cellVelocity)
        deviceFree(grid);
    rb.cellVelocityCells = 0;
    deviceFree(rb.columnTop);
    rb.columnTopCount = 0;
    rb.columnTopKey = 0;

    FoamField& foam = s.foam;
    for (float** array :
         {&foam.fieldA, &foam.fieldB, &foam.fieldC, &foam.phi, &foam.potential, &foam.map, &foam.mapNext})
        deviceFree(*array);
    deviceFree(foam.columnTop);
    deviceFree(foam.mapTiles);
    foam.grid = GridP{};
    foam.scale = 0;
    foam.cells = 0;
    foam.potentialCells = 0;

    deviceFree(s.words.impacts);
    s.words.impactCapacity = 0;
    // Set-up clears the fine collider mask as well, so an old grid's mask is never carried into a
    // new one.
    clearFineColliderMask();
    deviceFree(s.sand.position);
    deviceFree(s.sand.velocity);
    s.sand.count = 0;
    deviceFree(s.sand.dragGrid);
    s.sand.dragCells = 0;
    // The mapped flag tells freeWhitewater which way the slot channels were obtained. It is reset
    // only after them, so it cannot say mapped for a device allocation.
    freeWhitewater(s.whitewater, s.whitewaterMapped);
    s.whitewaterMapped = false;
    for (std::int32_t** word : {&s.words.counter, &s.words.volumeCorrection})
        deviceFree(*word);
    deviceFree(s.words.maxSpeed);
    deviceFree(s.words.ventWord);
    deviceFree(s.words.ventProbe);
    deviceFree(s.words.bandInventory);
    deviceFree(s.wet.map);
    s.wet.cells = 0;
    deviceFree(s.cellSums.a);
    deviceFree(s.cellSums.b);
    s.cellSums.cells = 0;
}

} // namespace
} // namespace FluidCuda

namespace FluidCuda {
namespace {

// So do the small arrays the passes keep from one solver to the next (each is made again when next
// needed): the release at a scene reset or at the library's shutdown leaves the device as the library
// found it.
void freeKeptArrays(SolverState& s) {
    FoamField& foam = s.foam;
    for (std::int32_t** kept : {&foam.coverGrid, &foam.binCounts, &foam.binEntries, &foam.bindStatistics,
                                &s.mesher.activeCells})
        deviceFree(*kept);
    deviceFree(foam.bindPositions);
    foam.bindPositionSlots = 0;
    s.mesher.activeCapacity = 0;
    deviceFree(s.pressureWork.dots);
    deviceFree(s.pressureWork.maxResidual);
    deviceFree(s.pressureWork.deepestRun);
    deviceFree(s.words.deformationStats);
    deviceFree(s.wet.statistics);
}

} // namespace
} // namespace FluidCuda

// Frees in this order: pool, grid, side systems, mesher, then timing events. Each event is nulled
// after it is destroyed, so a second teardown skips it and createTimingEvents starts clean. The
// timing is marked invalid because its events are gone.
void teardownSolver() {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    freePool(s.pool);
    freeGrid(s.grid);
    freeSideSystems(s);
    freeSurfaceMesher();
    for (cudaEvent_t& event : s.timing) {
        if (event) cudaEventDestroy(event);
        event = nullptr;
    }
    s.stats.substepTimingValid = false;
}

// Teardown runs only for a set-up solver. After it go the avalanche and the arrays the passes keep
// between solvers, which teardown leaves in place.
void releaseSolver() {
    using namespace FluidCuda;
    if (g_solver.setUp) teardownSolver();
    g_solver.pool.live = 0;
    g_solver.setUp = false;
    // The avalanche outlives grid rebuilds, not the solver.
    freeAvalanche();
    freeKeptArrays(g_solver);
}

// Both pressure buffers are zeroed because the Jacobi sweeps exchange them. A lastSubDt of 0 marks
// the next substep as a cold start, so it is seeded hydrostatically. This does nothing before
// set-up or without both buffers.
void clearPressure() {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (!s.setUp || !s.grid.pressure || !s.grid.pressureAlt) return;
    const long long cells = cellCountOf(s.config.grid);
    deviceZero(s.grid.pressure, cells);
    deviceZero(s.grid.pressureAlt, cells);
    s.stats.lastSubDt = 0.0f;
    s.stats.lastKickDt = 0.0f;
}

namespace FluidCuda {

// After freeing, the struct is reset to its default, so its pointers and sizes no longer name
// freed arrays.
void freeSparseBricks(SparseBrickBuffers& b) {
    forEachSparseBrickArray(b, [](auto*& array) { deviceFree(array); });
    b = SparseBrickBuffers{};
}

void freeColumnSort(ColumnSortBuffers& sort) {
    forEachColumnSortArray(sort, [](auto*& array) { deviceFree(array); });
    sort = ColumnSortBuffers{};
}

void freeSmoothing(SmoothingBuffers& smoothing) {
    forEachSmoothingArray(smoothing, [](auto*& array) { deviceFree(array); });
    smoothing = SmoothingBuffers{};
}

} // namespace FluidCuda

// setupSolver calls this first, so the mesher arrays are freed before a new grid is built. The
// nested buffers and counters are then reset to defaults, so the mesher reads as holding no
// triangles and no capacity.
void freeSurfaceMesher() {
    using namespace FluidCuda;
    MesherBuffers& m = g_solver.mesher;
    forEachMesherArray(m, [](auto*& array) { deviceFree(array); });
    m.sparse = SparseBrickBuffers{};
    m.columnSort = ColumnSortBuffers{};
    m.smoothing = SmoothingBuffers{};
    m.fieldNodes = 0;
    m.hasPositionSums = false;
    m.hasAttribute = false;
    m.bufferCapacity = 0;
    m.readableTriangles = 0;
    m.lastTriangleCount = 0;
    m.droppedTriangles = 0;
}
