// applyExplosion and its kernel (kExplode): one thread per live particle adds the radial impulse to its
// velocity. Host main thread; one launch.
#include "particles/explosions.h"

#include "particles/explosions.cuh"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

__global__ void kExplode(float4* positions, float4* velocities, int live, float3 centre, float radius,
                         float strength) {
    const long long t = threadIndex();
    if (t >= live) return;
    const float4 p = positions[t];
    const float3 dv = explosionImpulse(make_float3(p.x, p.y, p.z), centre, radius, strength);
    velocities[t].x += dv.x;
    velocities[t].y += dv.y;
    velocities[t].z += dv.z;
}

} // namespace FluidCuda

bool applyExplosion(float centreX, float centreY, float centreZ, float radius, float strength) {
    using namespace FluidCuda;
    ParticlePool& pool = g_solver.pool;
    if (!g_solver.setUp || pool.live <= 0 || !(radius >= 0.001f)) return false;
    KFX_LAUNCH(kExplode, blocksFor(pool.live), kBlockThreads)
    (pool.position, pool.velocity, pool.live, make_float3(centreX, centreY, centreZ), radius, strength);
    return cudaGetLastError() == cudaSuccess;
}
