// probeImmersedBody with its five kernels (kColTopFluid, kWaterLevel, kPickWater, kProbeBodySub, kAmbientVel)
// and probeFluidCentroid (kProbeFluid). Host main thread; per probe a temporary mask and record, and the
// column-top grid kept between calls and recomputed once per frame step.
#include "particles/floating_probes.h"

#include "particles/floating_probes.cuh"
#include "particles/staging_cell_velocity.cuh"
#include "solver/core/block_partials.cuh"
#include "solver/core/block_partials.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"
#include "solver/pressure/pressure.h"

#include <algorithm>

namespace FluidCuda {

__global__ void kColTopFluid(const std::int32_t* cellCount, const std::uint8_t* solid, GridP g,
                             std::int32_t* tops) {
    const long long column = threadIndex();
    if (column >= static_cast<long long>(g.nx) * g.ny) return;
    tops[column] = liquidColumnTop(g, cellCount, solid, static_cast<int>(column % g.nx),
                                   static_cast<int>(column / g.nx));
}

// One thread per column of the body's footprint widened by the margin on every side.
// The plane is fitted to each column's surface height in cells, its top cell counted by how full it is.
__global__ void kWaterLevel(const std::int32_t* tops, const std::int32_t* cellCount, float inverseFull,
                            GridP g, ProbeBox b, long long columns, ProbeRecord* r, double* partials) {
    const long long t = threadIndex();
    unsigned long long top = 0, counted = 0, outside = 0;
    double x = 0.0, y = 0.0, height = 0.0;
    if (t < columns) {
        const long long width = b.bx + 2LL * b.margin;
        const long long i = b.i0 - b.margin + t % width, j = b.j0 - b.margin + t / width;
        if (insideGrid(g, i, j, 0)) {
            const int columnTop = tops[j * g.nx + i];
            if (columnTop >= 0) {
                top = static_cast<unsigned long long>(columnTop);
                counted = 1;
                const bool underBody = i >= b.i0 && i < b.i0 + b.bx && j >= b.j0 && j < b.j0 + b.by;
                outside = underBody ? 0 : 1;
                x = static_cast<double>(i - b.i0);
                y = static_cast<double>(j - b.j0);
                const float fill = static_cast<float>(cellCount[cellIndex(g, int(i), int(j), columnTop)]);
                height = columnTop + fminf(fmaxf(fill * inverseFull, 0.0f), 1.0f);
            }
        }
    }
    kfxBlockAdd(&r->counts[kAllSum], top);
    kfxBlockAdd(&r->counts[kAllColumns], counted);
    kfxBlockAdd(&r->counts[kOutsideSum], outside * top);
    kfxBlockAdd(&r->counts[kOutsideColumns], outside);
    const double w = static_cast<double>(outside);
    kfxBlockPartial(blockPartial(partials, kSumHeight), w * height);
    kfxBlockPartial(blockPartial(partials, kSumX), w * x);
    kfxBlockPartial(blockPartial(partials, kSumY), w * y);
    kfxBlockPartial(blockPartial(partials, kSumXX), w * x * x);
    kfxBlockPartial(blockPartial(partials, kSumYY), w * y * y);
    kfxBlockPartial(blockPartial(partials, kSumXY), w * x * y);
    kfxBlockPartial(blockPartial(partials, kSumTopX), w * height * x);
    kfxBlockPartial(blockPartial(partials, kSumTopY), w * height * y);
}

__global__ void kPickWater(ProbeRecord* r) {
    if (threadIndex() != 0) return;
    r->waterLevel = pickWaterLevel(r->counts);
    r->plane = fitWaterPlane(r->counts, r->slopeSums, r->waterLevel);
}

// One thread per mask voxel. The level is in grid z indices, so a voxel is judged by its grid z (k0 + z)
// against the water plane over its column: a body on a wave's slope is wetter on the side the wave climbs.
__global__ void kProbeBodySub(const std::uint8_t* mask, GridP g, ProbeBox b, long long voxels, ProbeRecord* r,
                              double* partials) {
    const long long t = threadIndex();
    unsigned long long body = 0, inGrid = 0, submerged = 0;
    float3 bodyCentre = make_float3(0.0f, 0.0f, 0.0f), wetCentre = bodyCentre;
    if (t < voxels && mask[t]) {
        body = 1;
        const long long x = t % b.bx, y = t / b.bx % b.by, z = t / (static_cast<long long>(b.bx) * b.by);
        const long long i = b.i0 + x, j = b.j0 + y, k = b.k0 + z;
        if (insideGrid(g, i, j, k)) {
            inGrid = 1;
            bodyCentre = make_float3(g.ox + g.h * (static_cast<float>(i) + 0.5f),
                                     g.oy + g.h * (static_cast<float>(j) + 0.5f),
                                     g.oz + g.h * (static_cast<float>(k) + 0.5f));
            if (r->waterLevel >= 0 && static_cast<float>(k) + 0.5f <= waterLevelAt(r->plane, x, y)) {
                submerged = 1;
                wetCentre = bodyCentre;
            }
        }
    }
    kfxBlockAdd(&r->counts[kBodyVoxels], body);
    kfxBlockAdd(&r->counts[kBodyInGrid], inGrid);
    kfxBlockAdd(&r->counts[kSubmerged], submerged);
    kfxBlockPartial(blockPartial(partials, kBodySumX), static_cast<double>(bodyCentre.x));
    kfxBlockPartial(blockPartial(partials, kBodySumY), static_cast<double>(bodyCentre.y));
    kfxBlockPartial(blockPartial(partials, kBodySumZ), static_cast<double>(bodyCentre.z));
    kfxBlockPartial(blockPartial(partials, kSubmergedSumX), static_cast<double>(wetCentre.x));
    kfxBlockPartial(blockPartial(partials, kSubmergedSumY), static_cast<double>(wetCentre.y));
    kfxBlockPartial(blockPartial(partials, kSubmergedSumZ), static_cast<double>(wetCentre.z));
}

// One thread per cell of the body's box widened by the margin on every side.
__global__ void kAmbientVel(const float* u, const float* v, const float* w, const std::int32_t* cellCount,
                            const std::uint8_t* solid, GridP g, ProbeBox b, long long cells, ProbeRecord* r,
                            double* partials) {
    const long long t = threadIndex();
    unsigned long long counted = 0;
    float3 velocity = make_float3(0.0f, 0.0f, 0.0f);
    if (t < cells) {
        const long long wx = b.bx + 2LL * b.margin, wy = b.by + 2LL * b.margin;
        const long long i = b.i0 - b.margin + t % wx, j = b.j0 - b.margin + t / wx % wy,
                        k = b.k0 - b.margin + t / (wx * wy);
        if (insideGrid(g, i, j, k) && liquidCell(cellCount, solid, cellIndex(g, int(i), int(j), int(k)))) {
            counted = 1;
            velocity = cellCentreVelocity(g, u, v, w, make_int3(int(i), int(j), int(k)));
        }
    }
    kfxBlockAdd(&r->counts[kAmbientCells], counted);
    kfxBlockPartial(blockPartial(partials, 0), static_cast<double>(velocity.x));
    kfxBlockPartial(blockPartial(partials, 1), static_cast<double>(velocity.y));
    kfxBlockPartial(blockPartial(partials, 2), static_cast<double>(velocity.z));
}

__global__ void kProbeFluid(const float4* position, const float4* velocity, int live, double* partials) {
    const long long t = threadIndex();
    const bool in = t < live;
    const float4 p = in ? position[t] : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float4 v = in ? velocity[t] : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float terms[6] = {p.x, p.y, p.z, v.x, v.y, v.z};
    for (int term = 0; term < 6; ++term)
        kfxBlockPartial(blockPartial(partials, term), static_cast<double>(terms[term]));
}

namespace {

// Cells the ambient box may hold; a wider box is left out rather than launched.
constexpr long long kAmbientCellLimit = 1999999999;

// The column-top grid at the current column count, recomputed when a frame step has run (or the pool was
// refilled) since it was last computed. The key is the step call counter, which only grows, plus one, so
// that 0 means "never computed".
bool refreshColumnTops(SolverState& s) {
    ReadBackBuffers& rb = s.readBack;
    const GridP& g = s.config.grid;
    const long long columns = static_cast<long long>(g.nx) * g.ny;
    if (rb.columnTopCount != columns) {
        rb.columnTopKey = 0;
        rb.columnTopCount = reallocateDevice(rb.columnTop, columns) ? columns : 0;
        if (rb.columnTopCount == 0) return false;
    }
    const unsigned long long key = s.stats.stepCalls + 1;
    if (rb.columnTopKey == key) return true;
    KFX_LAUNCH(kColTopFluid, blocksFor(columns), kBlockThreads)
    (s.grid.cellCount, s.grid.solidMask, g, rb.columnTop);
    rb.columnTopKey = key;
    return true;
}

// The temporary buffers of one probe, freed however it ends: the body's mask, the record, and the per-block
// words of the float sums (as many as the widest launch needs).
struct ProbeBuffers {
    std::uint8_t* mask = nullptr;
    ProbeRecord* record = nullptr;
    double* partials = nullptr;
    ~ProbeBuffers() {
        deviceFree(mask);
        deviceFree(record);
        deviceFree(partials);
    }
};

// Launches run(blocks, partials) over `elements`, then adds its `terms` rows of block words into sums.
template <class Run>
bool sumInBlockOrder(double* partials, long long elements, int terms, double* sums, Run run) {
    const long long blocks = blocksFor(elements);
    if (deviceZero(partials, blocks * terms) != cudaSuccess) return false;
    run(static_cast<unsigned>(blocks));
    sumBlockPartials(partials, blocks, terms, sums);
    return true;
}

float3 meanOf(const double* sum, unsigned long long count) {
    const double n = static_cast<double>(count);
    return make_float3(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                       static_cast<float>(sum[2] / n));
}

} // namespace
} // namespace FluidCuda

int probeMargin(int bx, int by) {
    return static_cast<int>(std::clamp((static_cast<long long>(std::max(bx, by)) + 3) / 4, 3LL, 24LL));
}

bool probeImmersedBody(const std::uint8_t* mask, std::size_t maskBytes, int i0, int j0, int k0, int bx,
                       int by, int bz, int& submergedVoxels, int& bodyVoxels, float3& ambientVelocity,
                       int& waterLevel, float3* submergedCentre, float3* bodyCentre, WaterSurface* surface) {
    using namespace FluidCuda;
    submergedVoxels = bodyVoxels = 0;
    waterLevel = -1;
    if (surface) *surface = WaterSurface{false, make_float2(0.0f, 0.0f), 0.0f, 0.0f, 0.0f};
    ambientVelocity = make_float3(0.0f, 0.0f, 0.0f);
    if (submergedCentre) *submergedCentre = ambientVelocity;
    if (bodyCentre) *bodyCentre = ambientVelocity;
    SolverState& s = g_solver;
    if (!s.setUp || !s.grid.cellCount || !mask || bx <= 0 || by <= 0 || bz <= 0) return false;
    // The kernels read bx x by x bz bytes of the mask: a shorter mask is refused before any launch.
    const std::size_t plane = static_cast<std::size_t>(bx) * static_cast<std::size_t>(by);
    if (maskBytes / plane < static_cast<std::size_t>(bz)) return false;
    const long long voxels = static_cast<long long>(plane) * bz;

    ProbeBuffers buffers;
    const ProbeRecord initial{{}, -1, {}, {}, {}, {}};
    const GridP& g = s.config.grid;
    const ProbeBox box{i0, j0, k0, bx, by, bz, probeMargin(bx, by)};
    const long long wx = bx + 2LL * box.margin, wy = by + 2LL * box.margin, wz = bz + 2LL * box.margin;
    const long long ringColumns = wx * wy;
    const bool ambient = wz <= kAmbientCellLimit / ringColumns;
    const long long cells = ambient ? ringColumns * wz : 0;
    const long long partialWords = std::max(
        {blocksFor(ringColumns) * kSlopeSums, blocksFor(voxels) * kCentreSums, blocksFor(cells) * 3});
    if (deviceAlloc(buffers.mask, voxels) != cudaSuccess || deviceAlloc(buffers.record, 1) != cudaSuccess ||
        deviceAlloc(buffers.partials, partialWords) != cudaSuccess ||
        !copyToDevice(buffers.mask, mask, bytesOf<std::uint8_t>(voxels)) ||
        !copyToDevice(buffers.record, &initial, sizeof initial) || !refreshColumnTops(s)) {
        cudaGetLastError();
        return false;
    }
    ProbeRecord* record = buffers.record;
    double* partials = buffers.partials;
    const float inverseFull = 1.0f / static_cast<float>(fillParticlesPerCell(s.stats));
    bool summed = sumInBlockOrder(partials, ringColumns, kSlopeSums, record->slopeSums, [&](unsigned blocks) {
        KFX_LAUNCH(kWaterLevel, blocks, kBlockThreads)
        (s.readBack.columnTop, s.grid.cellCount, inverseFull, g, box, ringColumns, record, partials);
    });
    if (summed) KFX_LAUNCH(kPickWater, 1, 1)(record);
    summed =
        summed && sumInBlockOrder(partials, voxels, kCentreSums, record->centreSums, [&](unsigned blocks) {
            KFX_LAUNCH(kProbeBodySub, blocks, kBlockThreads)(buffers.mask, g, box, voxels, record, partials);
        });
    const MacGrid& m = s.grid;
    summed =
        summed && (!ambient || sumInBlockOrder(partials, cells, 3, record->ambientSum, [&](unsigned blocks) {
            KFX_LAUNCH(kAmbientVel, blocks, kBlockThreads)
            (m.faceU, m.faceV, m.faceW, m.cellCount, m.solidMask, g, box, cells, record, partials);
        }));
    if (!summed) {
        cudaGetLastError();
        return false;
    }
    ProbeRecord result = initial;
    if (!copyToHost(&result, buffers.record, sizeof result)) return false;
    submergedVoxels = static_cast<int>(std::min<unsigned long long>(result.counts[kSubmerged], INT32_MAX));
    bodyVoxels = static_cast<int>(std::min<unsigned long long>(result.counts[kBodyVoxels], INT32_MAX));
    waterLevel = result.waterLevel;
    // The body centre averages the voxels inside the grid only: those outside add nothing to the sum, so
    // counting them too would pull the centre towards the world origin.
    const unsigned long long inGrid = result.counts[kBodyInGrid];
    if (result.counts[kAmbientCells] > 0)
        ambientVelocity = meanOf(result.ambientSum, result.counts[kAmbientCells]);
    if (submergedCentre && result.counts[kSubmerged] > 0)
        *submergedCentre = meanOf(result.centreSums + kSubmergedSumX, result.counts[kSubmerged]);
    if (bodyCentre && inGrid > 0) *bodyCentre = meanOf(result.centreSums + kBodySumX, inGrid);
    // The plane's level is in cells over the grid's floor, its columns counted from the body's origin cell.
    if (surface && result.waterLevel >= 0) {
        const WaterPlane& plane = result.plane;
        *surface = WaterSurface{true,
                                make_float2(g.ox + g.h * (static_cast<float>(i0) + plane.meanX + 0.5f),
                                            g.oy + g.h * (static_cast<float>(j0) + plane.meanY + 0.5f)),
                                g.oz + g.h * plane.level, plane.slopeX, plane.slopeY};
    }
    return true;
}

bool probeFluidCentroid(float3& centroid, float3& meanVelocity, int& count) {
    using namespace FluidCuda;
    centroid = meanVelocity = make_float3(0.0f, 0.0f, 0.0f);
    count = 0;
    SolverState& s = g_solver;
    const ParticlePool& pool = s.pool;
    if (!s.setUp || pool.live <= 0) return false;
    double* sums = nullptr;
    double* partials = nullptr;
    double host[6] = {};
    const bool ran = deviceAlloc(sums, 6) == cudaSuccess &&
                     deviceAlloc(partials, blocksFor(pool.live) * 6) == cudaSuccess &&
                     sumInBlockOrder(partials, pool.live, 6, sums, [&](unsigned blocks) {
                         KFX_LAUNCH(kProbeFluid, blocks, kBlockThreads)
                         (pool.position, pool.velocity, pool.live, partials);
                     });
    const bool read = ran && copyToHost(host, sums, sizeof host);
    deviceFree(sums);
    deviceFree(partials);
    if (!read) {
        cudaGetLastError();
        return false;
    }
    count = pool.live;
    centroid = meanOf(host, static_cast<unsigned long long>(count));
    meanVelocity = meanOf(host + 3, static_cast<unsigned long long>(count));
    return true;
}
