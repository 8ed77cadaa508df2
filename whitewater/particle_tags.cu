// kClassifyTag (once per frame, with its five-way census, Run particles a thread: solver/core/launch_shape.h)
// and kTagBuoy (every
// substep): the whitewater tags of the liquid particles, painted when whitewaterClasses is set.
#include "solver/core/step_params.h"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch_shape.h"
#include "whitewater/particle_tags.cuh"
#include "whitewater/whitewater_grid.cuh"
#include "whitewater/whitewater_passes.h"

#include <algorithm>

namespace FluidCuda {

using whitewater::TagThresholds;

template <int Run>
__global__ void kClassifyTag(const float4* positions, ParticleFlags* flags, int live, GridP g,
                             const float* density, TagThresholds thresholds, std::int32_t* census) {
    const long long first = threadIndex() * Run;
    const long long end = runEnd(first, live, Run);
    // A tag beyond the five, which no pass writes, keeps its value and counts in no class.
    int count[5] = {0, 0, 0, 0, 0};
    for (long long i = first; i < end; ++i) {
        const float4 p = positions[i];
        const float f = whitewater::densityAt(density, g, make_float3(p.x, p.y, p.z));
        const unsigned tag = whitewater::nextTag(flagsTag(flags[i]), f, thresholds);
        flags[i] = whitewater::retagged(flags[i], tag);
        if (tag < 5) ++count[tag];
    }
    if (!census) return;
    for (unsigned t = 0; t < 5; ++t)
        kfxBlockAdd(&census[t], count[t]);
}

__global__ void kTagBuoy(const ParticleFlags* flags, float4* velocities, int live, float buoyancy, float dt) {
    const long long i = threadIndex();
    if (i >= live) return;
    // Only bubbles rise: the velocities of the rest of the pool, most of it, are neither read nor written.
    const float lift = whitewater::bubbleLift(flags[i], buoyancy, dt);
    if (lift != 0.0f) velocities[i].z += lift;
}

namespace whitewater {

void classifyParticleTags(SolverState& s, const StepParams& p) {
    ParticlePool& pool = s.pool;
    if (!p.whitewaterClasses || !pool.flags || pool.live <= 0) return;
    const float band = std::clamp(p.foamBand, 0.1f, 2.0f);
    const TagThresholds thresholds{0.9f * band, 2.4f * band, 3.4f * band, static_cast<float>(p.foamDepth)};
    std::int32_t* census = s.words.census;
    if (census) deviceZero(census, 5);
    launchRuns<kBlockTotalRun>(pool.live, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kClassifyTag<decltype(run)::value>, blocks, threads)
        (pool.position, pool.flags, pool.live, s.config.grid, s.grid.density, thresholds, census);
    });
    if (census) copyToHost(s.words.censusHost, census, sizeof s.words.censusHost);
}

void applyTagBuoyancy(SolverState& s, const StepParams& p, float subDt) {
    ParticlePool& pool = s.pool;
    if (!p.whitewaterClasses || !pool.flags || pool.live <= 0 || !(p.buoyancy > 0.0f)) return;
    KFX_LAUNCH(kTagBuoy, blocksFor(pool.live), kBlockThreads)
    (pool.flags, pool.velocity, pool.live, p.buoyancy, subDt);
}

} // namespace whitewater
} // namespace FluidCuda
