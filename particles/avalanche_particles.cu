// The avalanche's coupling to the main pool (kAvSeedParticles, kAvDriveParticles): seeding replaces the
// pool with grains of the pack, and the per-frame drive moves them with the flow. Host main thread.
#include "particles/avalanche.h"

#include "particles/avalanche_particles.cuh"
#include "particles/avalanche_state.h"
#include "solver/pool/new_particle.cuh"
#include "solver/core/launch.h"
#include "solver/solver.h"

#include <algorithm>

namespace FluidCuda {

__global__ void kAvSeedParticles(NewParticleChannels channels, AvalancheParticleView view, int count,
                                 std::uint32_t seed, float maxDepth) {
    const long long i = threadIndex();
    if (i >= count) return;
    float birthRandom = 0.0f;
    const float3 p = seedPosition(view, i, seed, maxDepth, birthRandom);
    // The seed replaces the pool, so slot i is particle i; every channel is written fresh.
    writeNewParticle(channels, static_cast<int>(i), p, 0.0f, make_float3(0.0f, 0.0f, 0.0f), birthRandom, 0.0f,
                     ParticleFlags{0u});
}

__global__ void kAvDriveParticles(float4* positions, float4* velocities, int live, AvalancheParticleView view,
                                  DriveConstants k) {
    const long long i = threadIndex();
    if (i >= live) return;
    driveParticle(positions[i], velocities[i], view, k, i);
}

namespace {

AvalancheParticleView particleView(const AvalancheState& s) {
    return {s.terrain, s.pack, s.h, s.hu, s.hv, s.powder, s.ox, s.oy};
}

} // namespace
} // namespace FluidCuda

int seedAvalancheParticles(int count, float maxDepth) {
    using namespace FluidCuda;
    SolverState& solver = g_solver;
    const AvalancheState& s = g_avalanche;
    if (!solver.setUp || !s.allocated || count <= 0 || !(maxDepth > 1e-6f)) return 0;
    const int n = std::min(count, solver.pool.capacity);
    if (n <= 0) return 0;
    cudaGetLastError();
    KFX_LAUNCH(kAvSeedParticles, blocksFor(n), kBlockThreads)
    (newParticleChannels(solver), particleView(s), n, static_cast<std::uint32_t>(n) ^ kSeedStride, maxDepth);
    if (cudaGetLastError() != cudaSuccess) return 0;
    // The grains are a new population: what the old one left in the ledger and the whitewater goes.
    solver.pool.live = n;
    std::fill(std::begin(solver.stats.ledger), std::end(solver.stats.ledger), 0ull);
    resetWhitewater();
    return n;
}

void driveAvalancheParticles(float dt, float powderLift, float grainScatter, float minDepth) {
    using namespace FluidCuda;
    SolverState& solver = g_solver;
    const AvalancheState& s = g_avalanche;
    if (!solver.setUp || !s.allocated || solver.pool.live <= 0) return;
    KFX_LAUNCH(kAvDriveParticles, blocksFor(solver.pool.live), kBlockThreads)
    (solver.pool.position, solver.pool.velocity, solver.pool.live, particleView(s),
     DriveConstants{dt, powderLift, grainScatter, minDepth});
    ++solver.stats.frameSeed;
}
