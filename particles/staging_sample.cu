// kStage and readParticleSample: the decimated display sample of the particle pool, and the staging
// buffers it shares with the other pools' samples (grown to the largest request, never shrunk).
#include "particles/staging.h"

#include "particles/staging_sample.cuh"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch_shape.h"
#include "solver/core/solver_state.h"
#include "solver/pool/ordered_append.cuh"
#include "solver/pool/ordered_append.h"
#include "solver/transfer/particle_sort.h"

#include <algorithm>

namespace FluidCuda {

// Particles a lane-shaped thread of kStage looks at (see appendKept; on a card, one). Many: each thread sets
// up the stage's inputs, a record of some two hundred bytes, before its first particle, and with sixteen that
// set-up was most of the pass.
constexpr int kParticlesPerStageThread = 64;

// The sample lists the shown particles in pool order, whatever order threads ran in, so that the particles a
// capped sample keeps, and their order in the meshes made of them, are the same on every run.
template <int Run>
__global__ void __maxnreg__(kWideKernelRegisters) kStage(StageInputs in, AppendOrder order) {
    const long long run = threadIndex();
    if (run * Run >= in.live) return;
    appendKeptInOrder<Run>(
        order, run, in.live, in.counter, in.count,
        [&](long long particle) { return particleShown(in, particle); },
        [&](long long slot, long long particle) { stageParticle(in, particle, slot); });
}

namespace {

// Every staging buffer that exists holds stagedCapacity elements. A request beyond it re-creates the
// float4 buffer at the new size and drops the optional ones, which come back when next asked for.
bool growStaging(ReadBackBuffers& rb, long long count) {
    if (rb.staged && rb.stagedCapacity >= count) return true;
    deviceFree(rb.stagedVelocity);
    deviceFree(rb.stagedTags);
    rb.stagedCapacity = reallocateDevice(rb.staged, count) ? count : 0;
    return rb.stagedCapacity > 0;
}

// An optional output: null when its buffer cannot be had, which drops that output for this call.
template <class T> T* optionalStaging(T*& buffer, long long capacity) {
    if (!buffer) reallocateDevice(buffer, capacity);
    return buffer;
}

ClusterDisplay clusterDisplay(const SolverState& s) {
    const Tunables& t = s.tunables;
    const GridP& g = s.config.grid;
    const ParticlePool& pool = s.pool;
    ClusterDisplay cd{};
    cd.on = t.clusterEdge >= 2 && t.showClusters && pool.flags;
    cd.edge = t.clusterEdge;
    cd.amplitude = t.clusterNoiseAmplitude;
    cd.noiseSize = t.clusterNoiseSize;
    cd.boundaryThickness = t.clusterBoundaryThickness;
    cd.useRest = pool.clusterRest && pool.clusterRestSlots >= pool.live && !t.clusterCellsInWorld;
    cd.domainCentre =
        make_float3(g.ox + 0.5f * g.h * g.nx, g.oy + 0.5f * g.h * g.ny, g.oz + 0.5f * g.h * g.nz);
    return cd;
}

} // namespace

float4* stagingBuffer(long long count) {
    ReadBackBuffers& rb = g_solver.readBack;
    return count > 0 && growStaging(rb, count) ? rb.staged : nullptr;
}

} // namespace FluidCuda

int readParticleSample(float4* staged, int n, int mode, float4* velocities, std::uint8_t* tags) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    const ParticlePool& pool = s.pool;
    ReadBackBuffers& rb = s.readBack;
    const GridP& g = s.config.grid;
    if (!s.setUp || !staged || n <= 0 || pool.live <= 0 || !s.words.counter) return 0;
    const int count = std::min(pool.live, n);
    if (!growStaging(rb, count)) return 0;

    StageInputs in{};
    in.position = pool.position;
    in.velocity = pool.velocity;
    in.flags = pool.flags;
    in.clusterRest = pool.clusterRest;
    in.live = pool.live;
    in.count = count;
    in.keepRatio = n < pool.live ? static_cast<float>(n * 0.96 / pool.live) : 2.0f;
    in.hideSlowerThan = s.tunables.hideSlowerThan;
    in.mode = mode;
    in.grid = g;
    in.faceU = s.grid.faceU;
    in.faceV = s.grid.faceV;
    in.faceW = s.grid.faceW;
    in.density = s.grid.density;
    const bool wetShown = s.tunables.showWetMap && s.wet.map && s.wet.cells == cellCountOf(g);
    in.wetMap = wetShown ? s.wet.map : nullptr;
    in.cluster = clusterDisplay(s);
    in.counter = s.words.counter;
    in.staged = rb.staged;
    in.stagedVelocity = velocities ? optionalStaging(rb.stagedVelocity, rb.stagedCapacity) : nullptr;
    in.stagedTags = tags ? optionalStaging(rb.stagedTags, rb.stagedCapacity) : nullptr;

    launchRuns<kParticlesPerStageThread>(pool.live, [&](auto run, unsigned blocks, int threads) {
        constexpr int kRun = decltype(run)::value;
        // One candidate of the ordered list per thread's run; the sort's arrays are free between steps.
        OrderedAppend list((pool.live + kRun - 1) / kRun, spareSortArrays(s.particleSort));
        list.run(0, AppendTarget{s.words.counter, nullptr, count}, [&](const AppendOrder& order) {
            KFX_LAUNCH(kStage<kRun>, blocks, threads)(in, order);
        });
    });
    std::int32_t appended = 0;
    if (!copyToHost(&appended, s.words.counter, sizeof appended)) return 0;
    const int stagedCount = std::clamp(appended, 0, count);
    const bool copied =
        copyToHost(staged, rb.staged, bytesOf<float4>(stagedCount)) &&
        (!in.stagedVelocity || copyToHost(velocities, in.stagedVelocity, bytesOf<float4>(stagedCount))) &&
        (!in.stagedTags || copyToHost(tags, in.stagedTags, bytesOf<std::uint8_t>(stagedCount)));
    return copied ? stagedCount : 0;
}
