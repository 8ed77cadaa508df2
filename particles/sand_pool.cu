// kSandStep, kSandSplat, kSandDragU/V/W and kStageSand with their host wrappers, and the sand read-backs.
#include "particles/sand_pool.h"

#include "particles/sand_pool.cuh"
#include "particles/staging.h"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/pool/ordered_append.h"

#include <algorithm>

namespace FluidCuda {

__global__ void kSandStep(SandStepLaunch s) {
    const long long i = threadIndex();
    if (i < s.count) stepSandGrain(s, i);
}

__global__ void kSandSplat(const float4* position, const float4* velocity, int count, GridP grid,
                           unsigned long long* splat) {
    const long long i = threadIndex();
    if (i < count) splatSandGrain(position, velocity, i, grid, splat);
}

__global__ void kSandDragU(float* face, const unsigned long long* splat, GridP grid, float bedDrag,
                           float dt) {
    const long long f = threadIndex();
    if (f < uFaceCountOf(grid)) dragFaceBySand(face, splat, grid, 0, f, bedDrag, dt);
}

__global__ void kSandDragV(float* face, const unsigned long long* splat, GridP grid, float bedDrag,
                           float dt) {
    const long long f = threadIndex();
    if (f < vFaceCountOf(grid)) dragFaceBySand(face, splat, grid, 1, f, bedDrag, dt);
}

__global__ void kSandDragW(float* face, const unsigned long long* splat, GridP grid, float bedDrag,
                           float dt) {
    const long long f = threadIndex();
    if (f < wFaceCountOf(grid)) dragFaceBySand(face, splat, grid, 2, f, bedDrag, dt);
}

__global__ void kStageSand(SandStageLaunch s, AppendOrder order) {
    const long long i = threadIndex();
    if (i < s.count) stageSandGrain(s, order, i);
}

bool sandDragWanted(const SolverState& s, const StepParams& p) {
    return p.sandBed && s.sand.count > 0 && s.tunables.sandBedDrag > 1e-4f;
}

bool splatSand(SolverState& s) {
    SandPool& sand = s.sand;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    if (sand.dragCells != cells || !sand.dragGrid)
        sand.dragCells = reallocateDevice(sand.dragGrid, kSandSplatWords * cells) ? cells : 0;
    if (sand.dragCells == 0 || deviceZero(sand.dragGrid, kSandSplatWords * cells) != cudaSuccess)
        return false;
    KFX_LAUNCH(kSandSplat, blocksFor(sand.count), kBlockThreads)
    (sand.position, sand.velocity, sand.count, g, sand.dragGrid);
    return true;
}

void dragLiquidBySand(SolverState& s, float subDt) {
    const GridP& g = s.config.grid;
    const float drag = s.tunables.sandBedDrag;
    MacGrid& m = s.grid;
    KFX_LAUNCH(kSandDragU, blocksFor(uFaceCountOf(g)), kBlockThreads)
    (m.faceU, s.sand.dragGrid, g, drag, subDt);
    KFX_LAUNCH(kSandDragV, blocksFor(vFaceCountOf(g)), kBlockThreads)
    (m.faceV, s.sand.dragGrid, g, drag, subDt);
    KFX_LAUNCH(kSandDragW, blocksFor(wFaceCountOf(g)), kBlockThreads)
    (m.faceW, s.sand.dragGrid, g, drag, subDt);
}

void stepSandGrains(SolverState& s, const StepParams& p) {
    SandPool& sand = s.sand;
    if (sand.count <= 0) return;
    const Tunables& t = s.tunables;
    SandStepLaunch launch{};
    launch.position = sand.position;
    launch.velocity = sand.velocity;
    launch.count = sand.count;
    launch.grid = s.config.grid;
    launch.faceU = s.grid.faceU;
    launch.faceV = s.grid.faceV;
    launch.faceW = s.grid.faceW;
    launch.cellCount = s.grid.cellCount;
    launch.solidMask = s.grid.solidMask;
    launch.wettingRate = t.sandWettingRate;
    launch.dryingRate = t.sandDryingRate;
    launch.wetGrip = t.wetSandGrip;
    launch.gravity = p.gravityVector[2];
    launch.dt = p.dt;
    KFX_LAUNCH(kSandStep, blocksFor(launch.count), kBlockThreads)(launch);
}

} // namespace FluidCuda

int getSandCount() {
    return FluidCuda::g_solver.setUp ? FluidCuda::g_solver.sand.count : 0;
}

int readSandSample(float4* staged, int n) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    const SandPool& sand = s.sand;
    if (!s.setUp || !staged || n <= 0 || sand.count <= 0 || !sand.position || !s.words.counter) return 0;
    float4* buffer = stagingBuffer(n);
    if (!buffer) return 0;
    SandStageLaunch launch{};
    launch.position = sand.position;
    launch.velocity = sand.velocity;
    launch.count = sand.count;
    launch.keepRatio = n < sand.count ? static_cast<float>(n * 0.96 / sand.count) : 2.0f;
    launch.darkening = s.tunables.wetSandDarkening;
    launch.counter = s.words.counter;
    launch.staged = buffer;
    launch.capacity = n;
    OrderedAppend list(sand.count);
    if (!list.run(0, AppendTarget{s.words.counter, nullptr, n}, [&](const AppendOrder& order) {
            KFX_LAUNCH(kStageSand, blocksFor(sand.count), kBlockThreads)(launch, order);
        }))
        return 0;
    std::int32_t appended = 0;
    if (!copyToHost(&appended, s.words.counter, sizeof appended)) return 0;
    const int stagedCount = std::clamp(appended, 0, n);
    return copyToHost(staged, buffer, bytesOf<float4>(stagedCount)) ? stagedCount : 0;
}
