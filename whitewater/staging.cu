// kStageWW and readWhitewaterSample: live whitewater as WhitewaterPoints for display, meshing, caches and
// exports, decimated on the device so only the requested points cross the bus. The keep decision hashes
// the slot index, so a particle that stays in its slot is kept or dropped alike from frame to frame.
// countWhitewaterSampleClasses tallies the same sample by class on the device, for a report that needs
// only the counts and should not keep a staging buffer the size of the sample for them.
#include "solver/core/exchange_copy.h"
#include "solver/core/hash_random.cuh"
#include "solver/core/launch.h"
#include "solver/core/list_append.cuh"
#include "solver/solver.h"
#include "whitewater/whitewater_passes.h"

#include <algorithm>
#include <vector>

namespace FluidCuda {

__device__ __forceinline__ bool keepForStaging(long long slot, float keepRatio) {
    if (keepRatio >= 1.0f) return true;
    return hashRandom(static_cast<std::uint32_t>(slot) * kSeedStride + 12345u) <= keepRatio;
}

// Slots a thread of kStageWW looks at (see appendKept).
constexpr int kSlotsPerStageThread = 16;

__global__ void kStageWW(const float4* positions, const float4* velocities, int n, float keepRatio,
                         std::int32_t* counter, float4* out, int maxOut) {
    appendKept<kSlotsPerStageThread>(
        threadIndex() * kSlotsPerStageThread, n, counter, maxOut,
        [&](long long slot) { return positions[slot].w >= 0.0f && keepForStaging(slot, keepRatio); },
        [&](long long entry, long long slot) {
            const float4 p = positions[slot];
            out[entry] = make_float4(p.x, p.y, p.z, velocities[slot].w);
        });
}

// One thread a slot: tallies[0] counts the slots the staging would take (past maxOut too), tallies[1 + c]
// those of class c among the first maxOut, classes of `classes` - 1 and above in the last.
__global__ void kCountStagedClasses(const float4* positions, const float4* velocities, int n, float keepRatio,
                                    int maxOut, std::int32_t* tallies, int classes) {
    const long long slot = threadIndex();
    if (slot >= n || !(positions[slot].w >= 0.0f) || !keepForStaging(slot, keepRatio)) return;
    if (atomicAdd(&tallies[0], 1) >= maxOut) return;
    const float w = velocities[slot].w;
    if (w >= 0.0f) atomicAdd(&tallies[1 + min(static_cast<int>(w), classes - 1)], 1);
}

namespace {

// Above n live particles the staging keeps about 0.98 n of them, else every one.
float stagingKeepRatio(const WhitewaterPool& ww, int n) {
    const int alive = ww.window - whitewater::readScanRecord(ww).freeCount;
    return alive > 0 && n < alive ? static_cast<float>(n) * 0.98f / static_cast<float>(alive) : 2.0f;
}

bool poolCanBeStaged(const SolverState& s) {
    const WhitewaterPool& ww = s.whitewater;
    return s.setUp && ww.position && ww.velocity && s.config.whitewaterCapacity > 0 && ww.window > 0;
}

} // namespace

} // namespace FluidCuda

int countWhitewaterSampleClasses(int n, int* classCounts, int classes) {
    using namespace FluidCuda;
    if (!classCounts || classes <= 0) return 0;
    std::fill(classCounts, classCounts + classes, 0);
    const SolverState& s = g_solver;
    if (!poolCanBeStaged(s) || n <= 0) return 0;
    const WhitewaterPool& ww = s.whitewater;
    std::int32_t* tallies = nullptr;
    if (deviceAlloc(tallies, 1 + classes) != cudaSuccess) {
        cudaGetLastError();
        return -1;
    }
    std::vector<std::int32_t> host(static_cast<std::size_t>(1 + classes));
    deviceZero(tallies, 1 + classes);
    KFX_LAUNCH(kCountStagedClasses, blocksFor(ww.window), kBlockThreads)
    (ww.position, ww.velocity, ww.window, stagingKeepRatio(ww, n), n, tallies, classes);
    const bool read = copyToHost(host.data(), tallies, bytesOf<std::int32_t>(1 + classes));
    deviceFree(tallies);
    if (!read) return -1;
    std::copy(host.begin() + 1, host.end(), classCounts);
    return std::clamp(host[0], 0, n);
}

int readWhitewaterSample(float4* out, int n) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    WhitewaterPool& ww = s.whitewater;
    if (!poolCanBeStaged(s) || n <= 0 || !out) return 0;
    if (n > ww.stagingSize) {
        ww.stagingSize = reallocateDevice(ww.staging, n) ? n : 0;
        if (ww.stagingSize == 0) return 0;
    }
    const float keepRatio = stagingKeepRatio(ww, n);
    std::int32_t* counter = s.words.counter;
    if (!counter) return 0;
    deviceZero(counter, 1);
    KFX_LAUNCH(kStageWW, warpBlocksFor(ww.window, kSlotsPerStageThread), kWarpBlockThreads)
    (ww.position, ww.velocity, ww.window, keepRatio, counter, ww.staging, n);
    std::int32_t staged = 0;
    if (!copyToHost(&staged, counter, sizeof staged)) return 0;
    const int count = std::clamp(staged, 0, n);
    if (count > 0 && !copyToHost(out, ww.staging, bytesOf<float4>(count))) return 0;
    return count;
}
