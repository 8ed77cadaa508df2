// kPushApartN and its host wrapper: one thread per live particle, after the substep's particle update.
#include "particles/push_apart.h"

#include "particles/material_table.h"
#include "particles/push_apart.cuh"
#include "solver/core/launch.h"
#include "solver/pressure/pressure.h"

namespace FluidCuda {

__global__ void kPushApartN(PushApartLaunch a) {
    const long long t = threadIndex();
    if (t >= a.live) return;
    pushParticleApart(a, t);
}

bool pushApartWanted(const StepParams& p) {
    return !p.noSeparation && (p.sepStrength > 0.001f || p.cohesion > 0.001f || p.granular != 0);
}

void pushParticlesApart(SolverState& s, const StepParams& p) {
    if (s.pool.live <= 0 || !s.grid.density) return;
    // Per-material cohesion is read relative to the domain's own liquid in slot 0.
    const bool mixed = getMaterialsInUse() >= 2 && s.pool.flags;
    const float baseCohesion = materialMirror()[0].cohesion;
    PushApartLaunch a{};
    a.position = s.pool.position;
    a.live = s.pool.live;
    a.grid = s.config.grid;
    a.density = s.grid.density;
    a.solidMask = s.grid.solidMask;
    a.flags = mixed ? s.pool.flags : nullptr;
    a.sepStrength = p.sepStrength;
    a.cohesion = p.cohesion;
    a.temperatureOn = p.temperatureEnabled != 0;
    a.strandStretch = p.strandStretch;
    a.strandTear = p.strandTear;
    a.granularOn = p.granular != 0;
    a.grainCohesion = p.grainCohesion;
    a.clustering = p.coldClustering;
    a.inverseRestDensity = 1.0f / static_cast<float>(fillParticlesPerCell(s.stats));
    a.cohesionScale = baseCohesion > 1e-4f ? 1.0f / baseCohesion : 0.0f;
    KFX_LAUNCH(kPushApartN, blocksFor(a.live), kBlockThreads)(a);
}

} // namespace FluidCuda
