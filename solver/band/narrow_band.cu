// The narrow band: particles more than a few cells below the liquid surface are held per cell as a ballast
// count while the cell keeps counting as liquid and holds its face velocities; when the surface comes
// close again the cell is reseeded. Saves most particles of deep water at a few grid passes per substep.
#include "solver/band/narrow_band.h"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/band/narrow_band.cuh"
#include "solver/pool/ordered_append.h"
#include "solver/pool/particle_channels.h"
#include "solver/pressure/pressure.h"
#include "solver/transfer/particle_sort.h"
#include "solver/transfer/transfer.cuh"

#include <algorithm>
#include <utility>

namespace FluidCuda {

__global__ void kNbSeed(long long cellCount, const std::uint8_t* solidMask, const std::uint8_t* bandDeep,
                        std::int32_t* bandDistance, const std::int32_t* cells, int cap) {
    const long long t = threadIndex();
    if (t < cellCount) bandDistance[t] = seededDistance(cells[t], solidMask[t], bandDeep[t], cap);
}

__global__ void kNbProp(const std::int32_t* source, std::int32_t* destination, GridP grid, int cap) {
    const long long t = threadIndex();
    if (t < cellCountOf(grid)) destination[t] = propagatedDistance(source, grid, t, cap);
}

__global__ void kNbHoldVel(float* face, const float* weight, float* saved, const float* bandFace,
                           const std::uint8_t* bandDeep, GridP grid, int component) {
    const long long t = threadIndex();
    if (t >= countOf(faceDims(grid, component)) || !faceHeldDeep(weight, bandDeep, grid, component, t))
        return;
    face[t] = bandFace[t];
    saved[t] = bandFace[t];
}

__global__ void kNbRefillEdge(long long cellCount, const std::int32_t* distance, const std::uint8_t* bandDeep,
                              std::int32_t* bandBallast, std::int32_t* cells, BandShape band, BandHeld held,
                              BandReseed reseed, GridP grid, AppendOrder order) {
    const long long t = threadIndex();
    if (t < cellCount)
        refillEdgeCell(t, distance, bandDeep, bandBallast, cells, band, held, reseed, grid, order);
}

__global__ void kNbClassify(long long cellCount, const std::int32_t* distance, const std::uint8_t* solidMask,
                            std::uint8_t* bandDeep, std::int32_t* bandBallast, std::int32_t* cells,
                            BandShape band, BandHeld held, BandReseed reseed, GridP grid, AppendOrder order) {
    const long long t = threadIndex();
    if (t < cellCount)
        classifyCell(t, distance[t], solidMask, bandDeep, bandBallast, cells, band, held, reseed, grid,
                     order);
}

// Survivors keep every channel and their order; a particle deeper than W is dropped and its cell holds it
// instead. The counting launch (order.wanted) only marks the survivors.
__global__ void kCompactBand(ParticlePool from, int live, const std::int32_t* distance,
                             const std::uint8_t* bandDeep, GridP grid, int deep, ParticlePool to,
                             std::int32_t* counter, BandHeld held, AppendOrder order) {
    const long long t = threadIndex();
    if (t >= live) return;
    const float4 position = from.position[t];
    const long long cell = clampedCellOf(grid, xyzOf(position));
    const bool dropped = distance[cell] > deep;
    if (countingAppend(order, t, dropped ? 0 : 1)) return;
    if (dropped || bandDeep[cell] == kTurnedDeep)
        holdParticle(held, cell, position, from.velocity[t], from.flags[t]);
    if (dropped) return;
    const int slot = orderedSlot(order, counter, live, t, 0);
    to.position[slot] = position;
    to.velocity[slot] = from.velocity[t];
    to.fuel[slot] = from.fuel[t];
    to.wetness[slot] = from.wetness[t];
    to.flags[slot] = from.flags[t];
    if (from.id) to.id[slot] = from.id[t];
    if (from.deformation)
        for (int i = 0; i < 12; ++i)
            to.deformation[12ll * slot + i] = from.deformation[12ll * t + i];
}

__global__ void kNbInventory(const std::uint8_t* bandDeep, const std::int32_t* bandBallast, long long cells,
                             int particlesPerCell, unsigned long long* inventory) {
    const long long t = threadIndex();
    unsigned long long held = 0;
    if (t < cells && bandDeep[t])
        held = static_cast<unsigned long long>(
            min(max(ballastSubstitute(bandBallast[t], particlesPerCell), 1), kMaxBallast));
    kfxBlockAdd(inventory, held);
}

namespace {

// The slider's range of the band width; a scene or script value outside it is read as its nearest end.
constexpr int kBandWidthMin = 2, kBandWidthMax = 6;

BandHeld heldOf(const MacGrid& m) {
    return BandHeld{m.bandHeldHeat, m.bandHeldCount, m.bandHeldMaterial};
}

// Distance in cells to the nearest air cell (the cap for farther), after U + 1 sweeps; returns the
// buffer that holds it.
const std::int32_t* measureAirDistance(MacGrid& m, const GridP& g, const BandShape& band) {
    const long long cells = cellCountOf(g);
    KFX_LAUNCH(kNbSeed, blocksFor(cells), kBlockThreads)
    (cells, m.solidMask, m.bandDeep, m.bandDistance, m.cellCount, band.cap);
    std::int32_t* source = m.bandDistance;
    std::int32_t* destination = m.bandDistanceAlt;
    for (int sweep = 0; sweep <= band.surface; ++sweep) {
        KFX_LAUNCH(kNbProp, blocksFor(cells), kBlockThreads)(source, destination, g, band.cap);
        std::swap(source, destination);
    }
    return source;
}

void holdDeepFaces(const MacGrid& m, const GridP& g) {
    float* faces[3] = {m.faceU, m.faceV, m.faceW};
    const float* weights[3] = {m.weightU, m.weightV, m.weightW};
    float* saved[3] = {m.savedU, m.savedV, m.savedW};
    const float* bandFaces[3] = {m.bandFaceU, m.bandFaceV, m.bandFaceW};
    for (int c = 0; c < 3; ++c)
        KFX_LAUNCH(kNbHoldVel, blocksFor(countOf(faceDims(g, c))), kBlockThreads)
    (faces[c], weights[c], saved[c], bandFaces[c], m.bandDeep, g, c);
}

int readCounter(const std::int32_t* counter) {
    int value = 0;
    cudaMemcpy(&value, counter, sizeof value, cudaMemcpyDeviceToHost);
    return value;
}

void classifyCells(SolverState& s, const StepParams& p, const std::int32_t* distance, const BandShape& band,
                   std::uint32_t seed) {
    MacGrid& m = s.grid;
    ParticlePool& pool = s.pool;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    const Tunables& tune = s.tunables;
    const BandReseed reseed{
        newParticleChannels(s),
        ClusterCellRule{tune.clusterEdge, tune.clusterNoiseAmplitude, tune.clusterNoiseSize},
        m.faceU,
        m.faceV,
        m.faceW,
        m.temperatureGrid,
        p.temperatureEnabled,
        seed};
    // Both reseeding launches append in cell order, so the pool's order does not depend on thread order.
    OrderedAppend append(cells, spareSortArrays(s.particleSort));
    const AppendTarget target{reseed.channels.counter, reseed.channels.nextId, reseed.channels.capacity};
    // The edge takes back its drifted particles before the cells are classified on the counts it leaves.
    int live = pool.live;
    if (append.run(live, target, [&](AppendOrder order) {
            KFX_LAUNCH(kNbRefillEdge, blocksFor(cells), kBlockThreads)
            (cells, distance, m.bandDeep, m.bandBallast, m.cellCount, band, heldOf(m), reseed, g, order);
        }))
        live = std::min(readCounter(s.words.counter), pool.capacity);
    if (append.run(live, target, [&](AppendOrder order) {
            KFX_LAUNCH(kNbClassify, blocksFor(cells), kBlockThreads)
            (cells, distance, m.solidMask, m.bandDeep, m.bandBallast, m.cellCount, band, heldOf(m), reseed, g,
             order);
        }))
        live = std::min(readCounter(s.words.counter), pool.capacity);
    if (live <= pool.live) return;
    s.stats.ledger[0] += static_cast<unsigned long long>(live - pool.live);
    pool.live = live;
}

// The particles of cells deeper than W leave the pool; the rest move to the swap channels, which then
// become the pool. Nothing changes when no particle or every particle would go.
void compactBand(SolverState& s, const std::int32_t* distance, const BandShape& band) {
    ParticlePool& pool = s.pool;
    if (pool.live <= 0) return;
    ParticlePool to = pool;
    to.position = pool.positionSwap;
    to.velocity = pool.velocitySwap;
    to.fuel = pool.fuelSwap;
    to.wetness = pool.wetnessSwap;
    to.flags = pool.flagsSwap;
    to.id = pool.idSwap;
    to.deformation = pool.deformationValid ? pool.deformationSwap : nullptr;
    ParticlePool from = pool;
    if (!pool.deformationValid) from.deformation = nullptr;
    const int live = pool.live;
    const bool launched = OrderedAppend(live, spareSortArrays(s.particleSort))
                              .run(0, AppendTarget{s.words.counter, nullptr, live}, [&](AppendOrder order) {
                                  KFX_LAUNCH(kCompactBand, blocksFor(live), kBlockThreads)
                                  (from, live, distance, s.grid.bandDeep, s.config.grid, band.deep, to,
                                   s.words.counter, heldOf(s.grid), order);
                              });
    if (!launched) return;
    const int survivors = readCounter(s.words.counter);
    if (survivors <= 0 || survivors >= pool.live) return;
    swapParticleChannels(pool);
    s.stats.ledger[1] += static_cast<unsigned long long>(pool.live - survivors);
    pool.live = survivors;
}

} // namespace

BandShape bandShapeOf(int bandWidth, int particlesPerCell) {
    const int width = std::clamp(bandWidth, kBandWidthMin, kBandWidthMax);
    return BandShape{width, width + 1, width + 2, particlesPerCell};
}

void runNarrowBand(SolverState& s, const StepParams& p, std::uint32_t seed) {
    const BandShape band = bandShapeOf(p.bandWidth, fillParticlesPerCell(s.stats));
    const std::int32_t* distance = measureAirDistance(s.grid, s.config.grid, band);
    holdDeepFaces(s.grid, s.config.grid);
    classifyCells(s, p, distance, band, seed);
    compactBand(s, distance, band);
    s.grid.bandHolds = true;
}

// Every cell read as next to air: each deep cell is reseeded and leaves the deep state.
bool releaseNarrowBand(SolverState& s, const StepParams& p, std::uint32_t seed) {
    MacGrid& m = s.grid;
    if (!m.bandHolds) return false;
    m.bandHolds = false;
    if (deviceZero(m.bandDistance, cellCountOf(s.config.grid)) != cudaSuccess) return false;
    classifyCells(s, p, m.bandDistance, bandShapeOf(p.bandWidth, fillParticlesPerCell(s.stats)), seed);
    return true;
}

void countBandInventory(SolverState& s, bool bandOn) {
    SolverStatistics& stats = s.stats;
    stats.narrowBandInventory = 0;
    unsigned long long* word = s.words.bandInventory;
    const long long cells = cellCountOf(s.config.grid);
    if (!bandOn || !word || !s.grid.bandDeep || !s.grid.bandBallast || deviceZero(word, 1) != cudaSuccess)
        return;
    KFX_LAUNCH(kNbInventory, blocksFor(cells), kBlockThreads)
    (s.grid.bandDeep, s.grid.bandBallast, cells, fillParticlesPerCell(stats), word);
    cudaMemcpy(&stats.narrowBandInventory, word, sizeof stats.narrowBandInventory, cudaMemcpyDeviceToHost);
}

} // namespace FluidCuda
