// kSpSplat, kSpSplatDeep, kSpZB, kSpBlur and kSpMicro with their host stages: the live particles (and the
// narrow band's stand-ins) splatted into the active bricks only, the particles by the dense mesher's column
// gather (kSpSplat's atomics when its arrays cannot be had), and the field shaped over the brick storage as
// the dense mesher shapes its lattice.
#include "surface/mesher/band_stand_ins.cuh"
#include "surface/mesher/column_splat.h"
#include "surface/mesher/liquid_depth.cuh"

#include "surface/mesher/mesher_stages.h"
#include "surface/sparse/sparse_field.cuh"
#include "surface/sparse/sparse_stages.h"
#include "surface/mesher/splat.cuh"

#include "solver/core/device_memory.h"
#include "solver/core/launch_shape.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <utility>

namespace FluidCuda {

__global__ void __launch_bounds__(kBlockThreads)
    kSpSplat(const float4* positions, const float4* velocities, const std::uint32_t* flags, long long count,
             SpGrid grid, SplatShape settings, CellGrid density, CellGrid foam, SplatTargets targets) {
    const long long p = threadIndex();
    if (p >= count || !keepsMaterial(settings.materialMask, flags, p)) return;
    const PoolSplat splat = poolParticleSplat(positions[p], velocities[p], settings, density, foam);
    forEachKernelNode(grid.nodes, splat.world, splat.radius, splat.shape, [&](int i, int j, int k, float w) {
        const long long address = sparseNodeAddress(grid, i, j, k);
        if (address >= 0) addSplatWeight(targets, address, w, splat.world, splat.attribute);
    });
}

// The cells the narrow band holds without particles, as their stand-ins, into the bricks they reach; those
// whose kernel reaches interior nodes only are left out, as in the dense lattice.
__global__ void kSpSplatDeep(BandStandIns band, std::uint32_t materialMask, SpGrid grid, float radius,
                             LiquidDepth depth, SplatTargets targets) {
    float3 world;
    if (!bandStandIn(band, materialMask, threadIndex(), world) ||
        deepParticle(depth, world, radius * grid.nodes.h))
        return;
    forEachKernelNode(grid.nodes, world, radius, sphericalKernel(), [&](int i, int j, int k, float w) {
        const long long address = sparseNodeAddress(grid, i, j, k);
        if (address >= 0) addSplatWeight(targets, address, w, world, 0.0f);
    });
}

__global__ void kSpZB(float* field, const float* weight, const float* sumX, const float* sumY,
                      const float* sumZ, SpGrid grid, long long count, float radius, LiquidDepth depth) {
    const long long address = threadIndex();
    if (address >= count) return;
    const int3 at = sparseNodeCoords(grid, address);
    const float3 position = nodePosition(grid.nodes, at.x, at.y, at.z);
    field[address] =
        interiorNode(depth, position)
            ? kImplicitInside
            : implicitSurfaceValue(weight[address], make_float3(sumX[address], sumY[address], sumZ[address]),
                                   position, radius);
}

__global__ void kSpLinks(SpGrid grid, BrickLinks* links) {
    const long long slot = threadIndex();
    if (slot < grid.active) links[slot] = brickLinks(grid, static_cast<int>(slot));
}

// One thread per stored node; where the CPU layer runs lanes, one per brick layer (kBrickSide of them per
// active brick), the layer's nodes side by side. elements counts the threads' nodes or layers.
template <bool ByLayer>
__global__ void kSpBlur(const float* in, float* out, SpGrid grid, const BrickLinks* links, long long elements,
                        float rangeK, float weight) {
    const long long t = threadIndex();
    if (t >= elements) return;
    if constexpr (ByLayer) {
        const int slot = static_cast<int>(t / kBrickSide);
        sparseBlurBrickLayer(in, out, grid, links[slot], slot, static_cast<int>(t % kBrickSide), rangeK,
                             weight);
    } else {
        out[t] = sparseBlurredNode(in, grid, links[t / kBrickNodes], t, rangeK, weight);
    }
}

__global__ void kSpMicro(float* field, SpGrid grid, long long count, float iso, float amplitude, float scale,
                         float time) {
    const long long address = threadIndex();
    if (address >= count) return;
    const int3 at = sparseNodeCoords(grid, address);
    field[address] =
        microDetailAtNode(field[address], grid.nodes, at.x, at.y, at.z, iso, amplitude, scale, time);
}

namespace {

constexpr long long kParticlesPerSplat = 4000000;

long long storedNodes(const SpGrid& grid) {
    return static_cast<long long>(grid.active) * kBrickNodes;
}

void blurPass(float*& field, float*& scratch, const SpGrid& grid, const BrickLinks* links, float rangeK,
              float weight) {
#if KFX_LANE_SHAPES
    if (laneShapes()) {
        const long long layers = static_cast<long long>(grid.active) * kBrickSide;
        KFX_LAUNCH(kSpBlur<true>, blocksFor(layers), kBlockThreads)
        (field, scratch, grid, links, layers, rangeK, weight);
        std::swap(field, scratch);
        return;
    }
#endif
    const long long nodes = storedNodes(grid);
    KFX_LAUNCH(kSpBlur<false>, blocksFor(nodes), kBlockThreads)
    (field, scratch, grid, links, nodes, rangeK, weight);
    std::swap(field, scratch);
}

// The bricks' links for the pass's blur passes; null when the device refuses them, its error left for the
// pass to report.
BrickLinks* linkBricks(const SpGrid& grid) {
    BrickLinks* links = nullptr;
    if (deviceAlloc(links, grid.active) != cudaSuccess) return nullptr;
    KFX_LAUNCH(kSpLinks, blocksFor(grid.active), kBlockThreads)(grid, links);
    return links;
}

} // namespace

void splatIntoBricks(const MesherParams& params, const SpGrid& grid, float refinement,
                     const LiquidDepth& depth) {
    SolverState& s = g_solver;
    SparseBrickBuffers& b = s.mesher.sparse;
    const bool positionSums = usesImplicitSurface(params);
    const SplatShape settings{splatRadiusInFineCells(params, refinement),
                              params.attributeMode,
                              params.anisotropy,
                              params.thinScale,
                              params.thinFull,
                              params.materialMask};
    const CellGrid density{s.grid.density, s.config.grid};
    const CellGrid foam{s.foam.cells > 0 ? s.foam.fieldA : nullptr, s.foam.grid};
    const SplatTargets targets{
        b.weight, positionSums ? b.positionSum[0] : nullptr, positionSums ? b.positionSum[1] : nullptr,
        positionSums ? b.positionSum[2] : nullptr, params.attributeMode != 0 ? b.attribute : nullptr};
    // Float atomics per node only for what the column sort could not take.
    const GatheredSplat gathered = splatMainPoolIntoBricks(grid, settings, density, foam, targets, depth);
    for (long long offset = 0; !gathered.pool && offset < s.pool.live; offset += kParticlesPerSplat) {
        const long long count = std::min<long long>(kParticlesPerSplat, s.pool.live - offset);
        KFX_LAUNCH(kSpSplat, blocksFor(count), kBlockThreads)
        (s.pool.position + offset, s.pool.velocity + offset, s.pool.flags ? s.pool.flags + offset : nullptr,
         count, grid, settings, density, foam, targets);
    }
    const BandStandIns band = bandStandIns(s);
    if (!gathered.standIns && band.count > 0) KFX_LAUNCH(kSpSplatDeep, blocksFor(band.count), kBlockThreads)
    (band, params.materialMask, grid, settings.radius, depth, targets);
}

bool shapeBrickField(const MesherParams& params, const SpGrid& grid, float refinement,
                     const LiquidDepth& depth) {
    SolverState& s = g_solver;
    SparseBrickBuffers& b = s.mesher.sparse;
    const long long count = storedNodes(grid);
    const unsigned blocks = blocksFor(count);
    if (usesImplicitSurface(params)) {
        const float radius = s.config.grid.h * std::max(params.splatRadius, 0.001f);
        KFX_LAUNCH(kSpZB, blocks, kBlockThreads)
        (b.field, b.weight, b.positionSum[0], b.positionSum[1], b.positionSum[2], grid, count, radius, depth);
    } else {
        copyNodeValues(b.field, b.weight, count);
    }
    traceSparseMesher("field", params.method, grid.active, params.isoLevel);

    BrickLinks* links = linkBricks(grid);
    if (!links) return false;
    const BlurPlan blur = planBlur(params, refinement);
    for (int pass = 0; pass < blur.fullPasses; ++pass)
        blurPass(b.field, b.scratch, grid, links, blur.rangeK, 1.0f);
    if (blur.remainder > 0.0001f) blurPass(b.field, b.scratch, grid, links, blur.rangeK, blur.remainder);
    traceSparseMesher("blur", blur.fullPasses, 0, blur.remainder);

    if (params.microAmplitude > 0.0001f) {
        const float scale = params.microScale > 0.001f ? params.microScale : 1.0f;
        KFX_LAUNCH(kSpMicro, blocks, kBlockThreads)
        (b.field, grid, count, params.isoLevel, params.microAmplitude, scale, params.time);
    }
    pinFoamToBricks(params, grid, b.field);
    if (params.attributeMode != 0 && b.attribute) {
        normaliseAttribute(b.attribute, b.weight, count);
        blurPass(b.attribute, b.scratch, grid, links, 0.0f, 1.0f);
    }
    deviceFree(links);
    traceSparseMesher("pin", params.attributeMode, 0, params.microAmplitude);
    return true;
}

} // namespace FluidCuda
