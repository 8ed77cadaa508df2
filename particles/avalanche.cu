// The avalanche's device state and its frame step (kAvTerrain, kAvMass, kAvFailure, kAvFracture,
// kAvFailStat, kAvRelease, kAvAdvance, kAvErode, kAvPowder). The stencils run on 16 x 16 blocks over the
// a x b cells, the rest on 256-thread blocks. Host main thread, synchronous.
#include "particles/avalanche.h"

#include "particles/avalanche_flow.cuh"
#include "particles/avalanche_state.h"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <utility>

namespace FluidCuda {

AvalancheState g_avalanche;

namespace {

constexpr int kStencilSide = 16;
constexpr int kMaxSubsteps = 64;
constexpr int kMaxFractureReach = 64;

__device__ __forceinline__ bool stencilCell(int& x, int& y) {
    x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    return x < c_av.a && y < c_av.b;
}

} // namespace

__global__ void kAvTerrain(const float* terrain, float* normalX, float* normalY, float* normalZ,
                           float* slope) {
    int x, y;
    if (!stencilCell(x, y)) return;
    const TerrainNormal n = terrainNormalAt(terrain, x, y);
    const int i = y * c_av.a + x;
    normalX[i] = n.x;
    normalY[i] = n.y;
    normalZ[i] = n.z;
    slope[i] = n.slope;
}

__global__ void kAvMass(const float* h, const float* pack, long long cells, double* sums) {
    const long long i = threadIndex();
    const bool inside = i < cells;
    kfxBlockAdd(&sums[0], inside ? static_cast<double>(fmaxf(h[i], 0.0f)) : 0.0);
    kfxBlockAdd(&sums[1], inside ? static_cast<double>(fmaxf(pack[i], 0.0f)) : 0.0);
}

__global__ void kAvFailure(const float* pack, const float* cohesion, const float* friction,
                           const float* slope, float* failure, long long cells, float rho, float g) {
    const long long i = threadIndex();
    if (i >= cells) return;
    failure[i] = failureRatio(pack[i], cohesion[i], friction[i], slope[i], rho, g);
}

__global__ void kAvFracture(const float* fracture, float* next, float decay) {
    int x, y;
    if (!stencilCell(x, y)) return;
    next[y * c_av.a + x] = spreadFracture(fracture, x, y, decay);
}

__global__ void kAvFailStat(const float* failure, const float* fracture, long long cells, float threshold,
                            std::int32_t* stats) {
    const long long i = threadIndex();
    const bool inside = i < cells;
    kfxBlockMax(&stats[0], inside ? orderedFailure(__float_as_int(failure[i])) : INT_MIN);
    kfxBlockAdd(&stats[1], inside && fracture[i] > threshold ? 1 : 0);
}

__global__ void kAvRelease(const float* fracture, float* pack, float* h, long long cells, float threshold,
                           float fraction) {
    const long long i = threadIndex();
    if (i >= cells || !(fracture[i] > threshold)) return;
    const float released = pack[i] * fraction;
    if (released > 1e-6f) {
        pack[i] -= released;
        h[i] += released;
    }
}

__global__ void kAvAdvance(FlowFields in, FlowTargets out, FlowTerrain terrain, FlowConstants k) {
    int x, y;
    if (!stencilCell(x, y)) return;
    advanceFlowCell(in, out, terrain, k, x, y);
}

__global__ void kAvErode(float* h, float* hu, float* hv, float* pack, const float* slope, long long cells,
                         ErosionConstants k) {
    const long long i = threadIndex();
    if (i >= cells) return;
    erodeCell(h[i], hu[i], hv[i], pack[i], slope[i], k);
}

__global__ void kAvPowder(const float* powder, float* next, FlowFields flow, PowderConstants k) {
    int x, y;
    if (!stencilCell(x, y)) return;
    next[y * c_av.a + x] = powderCell(powder, flow, k, x, y);
}

namespace {

// Every a x b field of the state, once.
template <class Visit> void forEachField(AvalancheState& s, Visit visit) {
    for (float** field : {&s.terrain, &s.normalX, &s.normalY, &s.normalZ, &s.slope, &s.pack, &s.cohesion,
                          &s.friction, &s.failure, &s.fracture, &s.fractureNext, &s.h, &s.hu, &s.hv, &s.hNext,
                          &s.huNext, &s.hvNext, &s.powder, &s.powderNext})
        visit(*field);
}

dim3 stencilBlocks(const AvalancheState& s) {
    return dim3(static_cast<unsigned>((s.a + kStencilSide - 1) / kStencilSide),
                static_cast<unsigned>((s.b + kStencilSide - 1) / kStencilSide));
}

bool sendGridConstants(const AvalancheState& s) {
    return writeAvalancheConstants(AvalancheConstants{s.a, s.b, s.c}) == cudaSuccess;
}

// The totals of positive flow and pack depth.
bool measureMass(AvalancheState& s, double& flow, double& pack) {
    double sums[2] = {0.0, 0.0};
    if (deviceZero(s.massSums, 2) != cudaSuccess) return false;
    KFX_LAUNCH(kAvMass, blocksFor(s.cells()), kBlockThreads)(s.h, s.pack, s.cells(), s.massSums);
    if (!copyToHost(sums, s.massSums, sizeof sums)) return false;
    flow = sums[0];
    pack = sums[1];
    return true;
}

void releaseSlab(AvalancheState& s, const AvalancheStepParams& p) {
    const long long cells = s.cells();
    KFX_LAUNCH(kAvFailure, blocksFor(cells), kBlockThreads)
    (s.pack, s.cohesion, s.friction, s.slope, s.failure, cells, p.rho, p.g);
    cudaMemcpy(s.fracture, s.failure, bytesOf<float>(cells), cudaMemcpyDeviceToDevice);
    const int passes = std::clamp(p.fractureReach, 1, kMaxFractureReach);
    for (int pass = 0; pass < passes; ++pass) {
        KFX_LAUNCH(kAvFracture, stencilBlocks(s), dim3(kStencilSide, kStencilSide))
        (s.fracture, s.fractureNext, p.fractureDecay);
        std::swap(s.fracture, s.fractureNext);
    }
    const std::int32_t start[2] = {INT_MIN, 0};
    std::int32_t stats[2] = {INT_MIN, 0};
    if (copyToDevice(s.failureStats, start, sizeof start)) {
        KFX_LAUNCH(kAvFailStat, blocksFor(cells), kBlockThreads)
        (s.failure, s.fracture, cells, p.fractureThreshold, s.failureStats);
        if (!copyToHost(stats, s.failureStats, sizeof stats)) stats[0] = INT_MIN;
    }
    const float maximum = std::bit_cast<float>(orderedFailure(stats[0]));
    s.maxFailure = std::isnan(maximum) ? -1e30f : maximum;
    s.failingCells = stats[1];
    KFX_LAUNCH(kAvRelease, blocksFor(cells), kBlockThreads)
    (s.fracture, s.pack, s.h, cells, p.fractureThreshold, p.releaseFraction);
}

void runFlowSubstep(AvalancheState& s, const AvalancheStepParams& p, float ds) {
    const long long cells = s.cells();
    KFX_LAUNCH(kAvAdvance, stencilBlocks(s), dim3(kStencilSide, kStencilSide))
    (FlowFields{s.h, s.hu, s.hv}, FlowTargets{s.hNext, s.huNext, s.hvNext},
     FlowTerrain{s.normalX, s.normalY, s.normalZ, s.slope}, FlowConstants{p.g, ds, p.mu, p.xi, p.minDepth});
    std::swap(s.h, s.hNext);
    std::swap(s.hu, s.huNext);
    std::swap(s.hv, s.hvNext);
    if (p.erosion) {
        KFX_LAUNCH(kAvErode, blocksFor(cells), kBlockThreads)
        (s.h, s.hu, s.hv, s.pack, s.slope, cells,
         ErosionConstants{ds, p.minDepth, p.erosionRate, p.depositionRate, p.depositionSpeed,
                          p.tanNoErosion});
    }
    if (p.powder) {
        KFX_LAUNCH(kAvPowder, stencilBlocks(s), dim3(kStencilSide, kStencilSide))
        (s.powder, s.powderNext, FlowFields{s.h, s.hu, s.hv},
         PowderConstants{ds, p.minDepth, p.powderFromSpeed, p.powderFromImpact, p.powderSettling});
        std::swap(s.powder, s.powderNext);
    }
}

void releaseAvalancheBuffers(AvalancheState& s) {
    forEachField(s, [](float*& field) { deviceFree(field); });
    deviceFree(s.massSums);
    deviceFree(s.failureStats);
}

} // namespace
} // namespace FluidCuda

bool allocAvalanche(int a, int b, float c, float ox, float oy) {
    using namespace FluidCuda;
    AvalancheState& s = g_avalanche;
    if (a < kAvalancheMinCells || a > kAvalancheMaxCells || b < kAvalancheMinCells || b > kAvalancheMaxCells)
        return false;
    const float cell = c <= 1e-4f ? 1.0f : c;
    if (s.allocated && s.a == a && s.b == b) {
        s.ox = ox;
        s.oy = oy;
        if (std::fabs(cell - s.c) > 1e-6f) {
            s.c = cell;
            sendGridConstants(s);
        }
        return true;
    }
    freeAvalanche();
    s.a = a;
    s.b = b;
    const long long cells = s.cells();
    bool ok = true;
    forEachField(s, [&](float*& field) {
        ok = ok && deviceAlloc(field, cells) == cudaSuccess && deviceZero(field, cells) == cudaSuccess;
    });
    ok = ok && deviceAlloc(s.massSums, 2) == cudaSuccess && deviceZero(s.massSums, 2) == cudaSuccess &&
         deviceAlloc(s.failureStats, 2) == cudaSuccess && deviceZero(s.failureStats, 2) == cudaSuccess;
    s.c = cell;
    s.ox = ox;
    s.oy = oy;
    if (!ok || !sendGridConstants(s)) {
        cudaGetLastError();
        freeAvalanche();
        return false;
    }
    s.allocated = true;
    return true;
}

void freeAvalanche() {
    using namespace FluidCuda;
    AvalancheState& s = g_avalanche;
    releaseAvalancheBuffers(s);
    s.allocated = false;
    s.a = s.b = 0;
    s.flowMass = s.packMass = 0.0f;
    s.maxFailure = -1e30f;
    s.failingCells = 0;
}

bool isAvalancheAllocated() {
    return FluidCuda::g_avalanche.allocated;
}

bool uploadAvalancheTerrain(const float* heights) {
    using namespace FluidCuda;
    AvalancheState& s = g_avalanche;
    if (!s.allocated || !heights || !copyToDevice(s.terrain, heights, bytesOf<float>(s.cells())))
        return false;
    KFX_LAUNCH(kAvTerrain, stencilBlocks(s), dim3(kStencilSide, kStencilSide))
    (s.terrain, s.normalX, s.normalY, s.normalZ, s.slope);
    return true;
}

bool uploadAvalancheFields(const float* pack, const float* cohesion, const float* friction) {
    using namespace FluidCuda;
    AvalancheState& s = g_avalanche;
    if (!s.allocated) return false;
    const std::size_t bytes = bytesOf<float>(s.cells());
    const std::pair<float*, const float*> copies[] = {
        {s.pack, pack}, {s.cohesion, cohesion}, {s.friction, friction}};
    for (const auto& [field, host] : copies)
        if (host && !copyToDevice(field, host, bytes)) return false;
    return true;
}

void clearAvalancheFlow() {
    using namespace FluidCuda;
    AvalancheState& s = g_avalanche;
    if (!s.allocated) return;
    for (float* field : {s.h, s.hu, s.hv, s.powder, s.fracture})
        deviceZero(field, s.cells());
}

void stepAvalanche(const AvalancheStepParams& p, float& massError) {
    using namespace FluidCuda;
    massError = 0.0f;
    AvalancheState& s = g_avalanche;
    if (!s.allocated) return;
    double flowBefore = 0.0, packBefore = 0.0;
    measureMass(s, flowBefore, packBefore);
    if (p.slabRelease) releaseSlab(s, p);
    // The substep length comes from the depth and speed scales, not from the live flow, so every frame of
    // a run costs the same number of substeps.
    const float wave = std::sqrt(std::max(p.depthScale, 0.01f) * p.g);
    const float longest = s.c * p.cfl / (wave + p.speedScale + 1e-4f);
    float remaining = p.dt;
    for (int substep = 0; remaining > 1e-6f && substep < kMaxSubsteps; ++substep) {
        const float ds = std::max(std::min(longest, remaining), 1e-6f);
        runFlowSubstep(s, p, ds);
        remaining -= ds;
    }
    double flow = 0.0, pack = 0.0;
    measureMass(s, flow, pack);
    s.flowMass = static_cast<float>(flow);
    s.packMass = static_cast<float>(pack);
    const double before = flowBefore + packBefore;
    massError = static_cast<float>(std::fabs(flow + pack - before) / std::max(before, 1e-8));
}

bool readAvalancheFields(float* flowDepth, float* pack, float* powder, long long capacity) {
    using namespace FluidCuda;
    AvalancheState& s = g_avalanche;
    if (!s.allocated || s.cells() > capacity) return false;
    const std::size_t bytes = bytesOf<float>(s.cells());
    bool ok = true;
    const std::pair<float*, const float*> copies[] = {{flowDepth, s.h}, {pack, s.pack}, {powder, s.powder}};
    for (const auto& [host, field] : copies)
        if (host) ok = copyToHost(host, field, bytes) && ok;
    return ok;
}

float avalancheFlowMass() {
    return FluidCuda::g_avalanche.flowMass;
}

float avalanchePackMass() {
    return FluidCuda::g_avalanche.packMass;
}

void avalancheFailureStats(float& maximumRatio, int& failingCells) {
    maximumRatio = FluidCuda::g_avalanche.maxFailure;
    failingCells = FluidCuda::g_avalanche.failingCells;
}
