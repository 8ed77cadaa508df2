// kGrainCrush and its host wrapper: one thread per live particle; fragments are appended behind live.
#include "particles/grain_crush.h"

#include "particles/grain_crush.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"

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
    c.out.counter = scratch.crushCounters + 1; // attempted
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
    KFX_LAUNCH(kGrainCrush, blocksFor(c.live), kBlockThreads)(c);
    std::int32_t counters[2] = {};
    if (!copyToHost(counters, scratch.crushCounters, sizeof counters)) return;
    const int added = std::max(0, std::min(s.pool.capacity - s.pool.live, counters[1] - counters[0]));
    s.pool.live += added;
    scratch.crushMade = added;
    scratch.crushLost = counters[0];
}

} // namespace FluidCuda
