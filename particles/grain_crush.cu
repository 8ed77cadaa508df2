// kGrainCrush and its host wrapper: one thread per live particle; fragments are appended behind live, in the
// order of the grains they came from.
#include "particles/grain_crush.h"

#include "particles/grain_crush.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/pool/ordered_append.h"
#include "solver/transfer/particle_sort.h"

#include <algorithm>

namespace FluidCuda {

__global__ void kGrainCrush(GrainCrushLaunch c) {
    const long long t = threadIndex();
    if (t < c.live) crushGrain(c, t);
}

bool grainCrushWanted(const SolverState& s) {
    const ParticlePool& pool = s.pool;
    return s.tunables.crushRate > 1e-6f && pool.deformationValid && pool.live > 0 &&
           pool.live < pool.capacity;
}

void crushGrains(SolverState& s, float dt, std::uint32_t seed) {
    MaterialScratch& scratch = s.materialScratch;
    if (!scratch.crushCounters && deviceAlloc(scratch.crushCounters, 2) != cudaSuccess) {
        cudaGetLastError();
        return;
    }
    if (deviceZero(scratch.crushCounters, 2) != cudaSuccess) return;
    const Tunables& t = s.tunables;
    GrainCrushLaunch c{};
    c.out = newParticleChannels(s);
    c.out.counter = scratch.crushCounters + 1; // live + attempted
    c.lost = scratch.crushCounters;
    c.live = s.pool.live;
    c.grid = s.config.grid;
    c.density = s.grid.density;
    c.strength = t.crushStrength;
    c.weibull = t.crushWeibull;
    c.sizeEffect = t.crushSizeEffect;
    c.rate = t.crushRate;
    c.fragmentsPerOverstress = t.crushFragmentsPerOverstress;
    c.maxPieces = t.crushMaxPieces;
    c.stopSize = t.crushStopSize;
    c.scatterSpeed = t.crushScatterSpeed;
    c.dt = dt;
    c.seed = seed;
    const bool launched =
        OrderedAppend(c.live, spareSortArrays(s.particleSort))
            .run(c.live, AppendTarget{c.out.counter, c.out.nextId, c.out.capacity}, [&](AppendOrder order) {
                GrainCrushLaunch ordered = c;
                ordered.order = order;
                KFX_LAUNCH(kGrainCrush, blocksFor(c.live), kBlockThreads)(ordered);
            });
    std::int32_t counters[2] = {};
    if (!launched || !copyToHost(counters, scratch.crushCounters, sizeof counters)) return;
    const int attempted = counters[1] - c.live;
    const int added = std::max(0, std::min(s.pool.capacity - s.pool.live, attempted - counters[0]));
    s.pool.live += added;
    scratch.crushMade = added;
    scratch.crushLost = counters[0];
}

} // namespace FluidCuda
