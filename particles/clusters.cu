// The cluster kernels (kCluAccum, kCluSums, kCluBind, kCluCellWall, kCluApq, kCluPolar, kCluShape) and their
// host sequence: one thread per slot or per live particle.
#include "particles/clusters.h"

#include "particles/clusters.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"

namespace FluidCuda {

__global__ void kCluAccum(ClusterLaunch c) {
    const long long t = threadIndex();
    if (t < c.live) accumulateCluster(c, t);
}

__global__ void kCluSums(ClusterLaunch c) {
    const long long t = threadIndex();
    if (t < c.slots) c.accumulator[t] = clusterSlotSums(c, t);
}

__global__ void kCluBind(ClusterLaunch c) {
    const long long t = threadIndex();
    if (t < c.live) bindToCluster(c, t);
}

__global__ void kCluCellWall(ClusterLaunch c) {
    const long long t = threadIndex();
    if (t < c.live) keepInsideClusterCell(c, t);
}

__global__ void kCluApq(ClusterLaunch c) {
    const long long t = threadIndex();
    if (t < c.live) accumulateClusterMoment(c, t);
}

__global__ void kCluPolar(ClusterLaunch c) {
    const long long t = threadIndex();
    if (t >= c.slots) return;
    float* m = c.matrices + kClusterMomentWords * t;
    clusterMoment(c, t, m);
    polarRotation(m);
}

__global__ void kCluShape(ClusterLaunch c) {
    const long long t = threadIndex();
    if (t < c.live) matchClusterShape(c, t);
}

namespace {

// Slots the cluster ids can name: every hashed id of the smaller clusters, or the lattice's cells + 1.
int clusterSlotsWanted(const Tunables& t) {
    return t.smallerClustersOnBreak ? kRefinedClusterSlots
                                    : t.clusterEdge * t.clusterEdge * t.clusterEdge + 1;
}

// Grown when too small, never shrunk; the matrices follow the accumulator when shape matching needs them.
bool ensureClusterBuffers(SolverState& s, bool shapeMatching) {
    Clusters& c = s.clusters;
    const int wanted = clusterSlotsWanted(s.tunables);
    if (c.slots < wanted || !c.accumulator || !c.sums) {
        deviceFree(c.matrices);
        deviceFree(c.moments);
        c.slots =
            reallocateDevice(c.accumulator, wanted) && reallocateDevice(c.sums, kClusterSumWords * wanted)
                ? wanted
                : 0;
        if (c.slots == 0) return false;
    }
    if (!c.breakCounter && deviceAlloc(c.breakCounter, 1) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    if (!shapeMatching) return true;
    if ((!c.matrices || !c.moments) && !(reallocateDevice(c.matrices, kClusterMomentWords * c.slots) &&
                                         reallocateDevice(c.moments, kClusterMomentWords * c.slots)))
        return false;
    ParticlePool& pool = s.pool;
    if (!pool.clusterRest || pool.clusterRestSlots < pool.capacity) {
        pool.clusterRestSlots = 0;
        if (!reallocateDevice(pool.clusterRest, pool.capacity) ||
            deviceZero(pool.clusterRest, pool.capacity) != cudaSuccess)
            return false;
        pool.clusterRestSlots = pool.capacity;
    }
    return true;
}

} // namespace

bool clustersWanted(const SolverState& s) {
    const Tunables& t = s.tunables;
    return t.clusterEdge > 1 && t.clusterStiffness > 0.001f && s.pool.flags && s.pool.live > 0;
}

void runClusters(SolverState& s, float dt) {
    const Tunables& t = s.tunables;
    const bool shapeMatching = t.iceHardness > 0.001f;
    if (!ensureClusterBuffers(s, shapeMatching)) return;
    Clusters& clusters = s.clusters;
    ParticlePool& pool = s.pool;
    const GridP& g = s.config.grid;
    ClusterLaunch c{};
    c.position = pool.position;
    c.velocity = pool.velocity;
    c.flags = pool.flags;
    c.rest = shapeMatching ? pool.clusterRest : nullptr;
    c.restSlots = shapeMatching ? pool.clusterRestSlots : 0;
    c.live = pool.live;
    c.grid = g;
    c.accumulator = clusters.accumulator;
    c.sums = clusters.sums;
    c.matrices = clusters.matrices;
    c.moments = clusters.moments;
    c.slots = clusters.slots;
    c.breakCounter = clusters.breakCounter;
    c.edge = t.clusterEdge;
    c.cellSize = static_cast<float>(g.nx) * g.h / static_cast<float>(t.clusterEdge);
    c.stiffness = t.clusterStiffness;
    c.resistRange = t.clusterResistRange;
    c.breakForce = t.clusterBreakForce;
    c.smallerOnBreak = t.smallerClustersOnBreak;
    c.subdivision = t.breakSubdivision;
    c.wallGap = t.clusterWallGap;
    c.hardness = t.iceHardness;
    c.dt = dt;

    deviceZero(c.sums, kClusterSumWords * c.slots);
    KFX_LAUNCH(kCluAccum, blocksFor(c.live), kBlockThreads)(c);
    KFX_LAUNCH(kCluSums, blocksFor(c.slots), kBlockThreads)(c);
    deviceZero(c.breakCounter, 1);
    KFX_LAUNCH(kCluBind, blocksFor(c.live), kBlockThreads)(c);
    if (t.clusterCellWalls) KFX_LAUNCH(kCluCellWall, blocksFor(c.live), kBlockThreads)(c);
    if (shapeMatching) {
        deviceZero(c.moments, kClusterMomentWords * c.slots);
        KFX_LAUNCH(kCluApq, blocksFor(c.live), kBlockThreads)(c);
        KFX_LAUNCH(kCluPolar, blocksFor(c.slots), kBlockThreads)(c);
        KFX_LAUNCH(kCluShape, blocksFor(c.live), kBlockThreads)(c);
    }
    std::uint32_t breaks = 0;
    if (copyToHost(&breaks, c.breakCounter, sizeof breaks)) clusters.bindTotal += breaks;
}

} // namespace FluidCuda
