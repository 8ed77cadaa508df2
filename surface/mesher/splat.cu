// kSfSplat and kSfSplatWW: particles of the main pool or whitewater slots into the mesher's weight field,
// position sums and attribute sum, in launches of about 600,000,000 node visits; kSfSplatDeep: the cells
// the narrow band holds without particles.
#include "surface/mesher/band_stand_ins.cuh"
#include "surface/mesher/column_splat.h"
#include "surface/mesher/liquid_depth.cuh"
#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/splat.cuh"

#include "solver/core/device_memory.h"
#include "solver/core/launch_shape.h"
#include "solver/pool/particle_flags.h"
#include "solver/core/solver_state.h"

#include <algorithm>

namespace FluidCuda {

__global__ void __launch_bounds__(kBlockThreads)
    kSfSplat(const float4* positions, const float4* velocities, const std::uint32_t* flags, long long count,
             GridP nodes, SplatShape settings, CellGrid density, CellGrid foam, SplatTargets targets) {
    const long long p = threadIndex();
    if (p >= count || !keepsMaterial(settings.materialMask, flags, p)) return;
    const PoolSplat splat = poolParticleSplat(positions[p], velocities[p], settings, density, foam);
    splatPoint(nodes, splat.world, splat.radius, splat.shape, splat.attribute, targets);
}

__global__ void __maxnreg__(kKernelRegisters)
    kSfSplatWW(const float4* positions, const float4* velocities, long long count, int classMask, GridP nodes,
               float radius, SplatTargets targets) {
    const long long slot = threadIndex();
    if (slot >= count) return;
    const float4 position = positions[slot];
    const float4 velocity = velocities[slot];
    const int whitewaterClass = selectedWhitewaterClass(position, velocity, classMask);
    if (whitewaterClass < 0) return;
    const PoolSplat splat = whitewaterSlotSplat(position, velocity, whitewaterClass, radius);
    splatPoint(nodes, splat.world, splat.radius, splat.shape, splat.attribute, targets);
}

// The cells the narrow band holds without particles, as their stand-ins: those whose kernel reaches interior
// nodes only (the field shaping gives them the inside value) are left out, as the pool's particles are.
__global__ void __maxnreg__(kKernelRegisters)
    kSfSplatDeep(BandStandIns band, std::uint32_t materialMask, GridP nodes, float radius, LiquidDepth depth,
                 SplatTargets targets) {
    float3 world;
    if (bandStandIn(band, materialMask, threadIndex(), world) &&
        !deepParticle(depth, world, radius * nodes.h))
        splatPoint(nodes, world, radius, sphericalKernel(), 0.0f, targets);
}

// Elements (particles or cells) a lane-shaped thread of the materials' census looks at (on a card, one).
constexpr int kCensusRun = 64;

// The material bits bitOf(e) gives the elements [0, count) of a run of Run of this thread's, or-ed into
// `word` once.
template <int Run, class BitOf>
__device__ __forceinline__ void orMaterialsOfRun(long long count, std::uint32_t* word, BitOf bitOf) {
    const long long first = threadIndex() * Run;
    const long long end = first + Run < count ? first + Run : count;
    std::uint32_t materials = 0u;
    for (long long element = first; element < end; ++element)
        materials |= bitOf(element);
    if (materials != 0u) atomicOr(word, materials);
}

// The materials of the live particles, a bit each.
template <int Run>
__global__ void kParticleMaterials(const std::uint32_t* flags, long long count, std::uint32_t* word) {
    orMaterialsOfRun<Run>(count, word, [&](long long p) { return 1u << flagsMaterial(flags[p]); });
}

// The same for the cells the narrow band holds.
template <int Run> __global__ void kHeldCellMaterials(BandStandIns band, std::uint32_t* word) {
    orMaterialsOfRun<Run>(band.count / 8, word, [&](long long cell) {
        return bandHoldsCell(band, 0u, cell) ? 1u << heldCellMaterial(band, cell) : 0u;
    });
}

namespace {

// Particles per launch so that launch x kernel footprint stays near 600,000,000 node visits; a reaches the
// widest anisotropic stretch.
long long splatChunk(float radius, bool anisotropic) {
    const double a = anisotropic ? 2.6 : 1.0;
    const double span = 2.0 * radius * a + 1.0;
    return std::max(2048LL, static_cast<long long>(600000000.0 / (span * span * span + 1.0)));
}

SplatTargets splatTargets(const MesherBuffers& m, bool positionSums, bool attribute) {
    return SplatTargets{m.weightField, positionSums ? m.positionSum[0] : nullptr,
                        positionSums ? m.positionSum[1] : nullptr, positionSums ? m.positionSum[2] : nullptr,
                        attribute ? m.attributeField : nullptr};
}

} // namespace

float splatRadiusInFineCells(const MesherParams& params, float refinement) {
    return std::clamp(refinement * params.splatRadius, 0.001f, 16.0f);
}

void splatMainPool(const MesherParams& params, const GridP& nodes, float refinement,
                   const LiquidDepth& depth) {
    SolverState& s = g_solver;
    const float radius = splatRadiusInFineCells(params, refinement);
    const long long chunk = splatChunk(radius, params.anisotropy > 0.01f);
    const SplatShape settings{radius,           params.attributeMode, params.anisotropy,
                              params.thinScale, params.thinFull,      params.materialMask};
    const CellGrid density{s.grid.density, s.config.grid};
    const CellGrid foam{s.foam.cells > 0 ? s.foam.fieldA : nullptr, s.foam.grid};
    const SplatTargets targets =
        splatTargets(s.mesher, usesImplicitSurface(params), params.attributeMode != 0);
    // Float atomics per node only for what the column sort could not take.
    const GatheredSplat gathered = splatMainPoolByColumns(nodes, settings, density, foam, targets, depth);
    for (long long offset = 0; !gathered.pool && offset < s.pool.live; offset += chunk) {
        const long long count = std::min<long long>(chunk, s.pool.live - offset);
        KFX_LAUNCH(kSfSplat, blocksFor(count), kBlockThreads)
        (s.pool.position + offset, s.pool.velocity + offset, s.pool.flags ? s.pool.flags + offset : nullptr,
         count, nodes, settings, density, foam, targets);
    }
    const BandStandIns band = bandStandIns(s);
    if (!gathered.standIns && band.count > 0) KFX_LAUNCH(kSfSplatDeep, blocksFor(band.count), kBlockThreads)
    (band, params.materialMask, nodes, radius, depth, targets);
}

void splatWhitewaterPool(const MesherParams& params, const GridP& nodes, float refinement) {
    const WhitewaterPool& ww = g_solver.whitewater;
    const float radius = splatRadiusInFineCells(params, refinement);
    const long long chunk = splatChunk(radius, false);
    const int classMask = params.classMask != 0 ? params.classMask : params.source;
    const SplatTargets targets = splatTargets(g_solver.mesher, false, params.attributeMode != 0);
    // Float atomics per node only when the column sort could not be had.
    if (splatWhitewaterByColumns(nodes, classMask, radius, targets)) return;
    for (long long offset = 0; offset < ww.capacity; offset += chunk) {
        const long long count = std::min<long long>(chunk, ww.capacity - offset);
        KFX_LAUNCH(kSfSplatWW, blocksFor(count), kBlockThreads)
        (ww.position + offset, ww.velocity + offset, count, classMask, nodes, radius, targets);
    }
}

} // namespace FluidCuda

std::uint32_t materialsToMesh() {
    using namespace FluidCuda;
    const SolverState& s = g_solver;
    if (!s.setUp) return 0u;
    std::uint32_t* word = nullptr;
    if (deviceAlloc(word, 1) != cudaSuccess || deviceZero(word, 1) != cudaSuccess) {
        deviceFree(word);
        cudaGetLastError();
        return ~0u;
    }
    // Without flags every particle is of material 0.
    std::uint32_t materials = s.pool.live > 0 && !s.pool.flags ? 1u : 0u;
    if (s.pool.live > 0 && s.pool.flags)
        launchRuns<kCensusRun>(s.pool.live, [&](auto run, unsigned blocks, int threads) {
            KFX_LAUNCH(kParticleMaterials<decltype(run)::value>, blocks, threads)
            (s.pool.flags, s.pool.live, word);
        });
    const BandStandIns band = bandStandIns(s);
    if (band.count > 0)
        launchRuns<kCensusRun>(band.count / 8, [&](auto run, unsigned blocks, int threads) {
            KFX_LAUNCH(kHeldCellMaterials<decltype(run)::value>, blocks, threads)(band, word);
        });
    std::uint32_t found = 0u;
    const bool read = cudaMemcpy(&found, word, sizeof found, cudaMemcpyDeviceToHost) == cudaSuccess;
    deviceFree(word);
    if (!read) {
        cudaGetLastError();
        return ~0u;
    }
    return materials | found;
}
