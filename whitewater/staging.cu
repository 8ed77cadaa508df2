// kStageWW and readWhitewaterSample: live whitewater as WhitewaterPoints for display, meshing, caches and
// exports, with their velocities, decimated on the device so only the requested points cross the bus. The
// keep decision hashes the slot index, so a particle that stays in its slot is kept or dropped alike from
// frame to frame, and the points come in slot order, the first n kept when more pass.
// countWhitewaterSampleClasses tallies the same sample by class on the device, for a report that needs
// only the counts and should not keep a staging buffer the size of the sample for them.
#include "solver/core/exchange_copy.h"
#include "solver/core/hash_random.cuh"
#include "solver/core/launch_shape.h"
#include "solver/solver.h"
#include "whitewater/slot_runs.cuh"
#include "whitewater/whitewater_passes.h"

#include <algorithm>
#include <vector>

namespace FluidCuda {

__device__ __forceinline__ bool keepForStaging(long long slot, float keepRatio) {
    if (keepRatio >= 1.0f) return true;
    return hashRandom(static_cast<std::uint32_t>(slot) * kSeedStride + 12345u) <= keepRatio;
}

// Slots a lane-shaped thread of kStageWW looks at; on a card, one.
constexpr int kSlotsPerStageThread = 16;

// Counting (runStarts null): each run's kept slots into runCounts. Writing: the kept slots' points and
// velocities from the run's start, the first maxOut of them.
template <int Run>
__global__ void kStageWW(const float4* positions, const float4* velocities, int n, float keepRatio,
                         std::int32_t* runCounts, const std::int32_t* runStarts, float4* out,
                         float4* outVelocities, int maxOut) {
    const long long run = threadIndex();
    if (run >= whitewater::runsFor(n, Run)) return;
    const auto kept = [&](long long slot) {
        return positions[slot].w >= 0.0f && keepForStaging(slot, keepRatio);
    };
    if (!runStarts) {
        runCounts[run] = whitewater::countKeptInRun<Run>(run, n, kept);
        return;
    }
    whitewater::writeKeptInRun<Run>(run, n, runStarts[run], maxOut, kept,
                                    [&](long long entry, long long slot) {
                                        const float4 p = positions[slot], v = velocities[slot];
                                        out[entry] = make_float4(p.x, p.y, p.z, v.w);
                                        outVelocities[entry] = v;
                                    });
}

// One thread a run of slots, after the counting pass of kStageWW: tallies[1 + c] counts the staged slots
// of class c (classes of `classes` - 1 and above in the last), the same first maxOut in slot order the
// writing pass stages.
template <int Run>
__global__ void kCountStagedClasses(const float4* positions, const float4* velocities, int n, float keepRatio,
                                    const std::int32_t* runStarts, int maxOut, std::int32_t* tallies,
                                    int classes) {
    const long long run = threadIndex();
    if (run >= whitewater::runsFor(n, Run)) return;
    const auto kept = [&](long long slot) {
        return positions[slot].w >= 0.0f && keepForStaging(slot, keepRatio);
    };
    whitewater::writeKeptInRun<Run>(run, n, runStarts[run], maxOut, kept, [&](long long, long long slot) {
        const float w = velocities[slot].w;
        if (w >= 0.0f) atomicAdd(&tallies[1 + min(static_cast<int>(w), classes - 1)], 1);
    });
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

// The counting pass of the staging, Run slots a thread, and the scan of its runs: each run's first entry in
// runs.starts, the total after the last. False when the run arrays cannot be had.
template <int Run>
bool countStagedRuns(WhitewaterPool& ww, float keepRatio, int n, unsigned blocks, int threads) {
    const long long runs = whitewater::runsFor(ww.window, Run);
    if (!whitewater::runsReady(ww.runs, runs)) return false;
    KFX_LAUNCH(kStageWW<Run>, blocks, threads)
    (ww.position, ww.velocity, ww.window, keepRatio, ww.runs.counts, nullptr, ww.staging, ww.stagingVelocity,
     n);
    whitewater::scanRuns(ww.runs, ww.runs.counts, ww.runs.starts, runs);
    return true;
}

// How many the staging took: the scan's total after the last run, at most n; -1 when it cannot be read.
int stagedTotal(const WhitewaterPool& ww, long long runs, int n) {
    std::int32_t staged = 0;
    if (!copyToHost(&staged, ww.runs.starts + runs, sizeof staged)) return -1;
    return std::clamp(staged, 0, n);
}

} // namespace

} // namespace FluidCuda

int countWhitewaterSampleClasses(int n, int* classCounts, int classes) {
    using namespace FluidCuda;
    if (!classCounts || classes <= 0) return 0;
    std::fill(classCounts, classCounts + classes, 0);
    SolverState& s = g_solver;
    if (!poolCanBeStaged(s) || n <= 0) return 0;
    WhitewaterPool& ww = s.whitewater;
    std::int32_t* tallies = nullptr;
    const float keepRatio = stagingKeepRatio(ww, n);
    if (deviceAlloc(tallies, 1 + classes) != cudaSuccess) {
        cudaGetLastError();
        return -1;
    }
    deviceZero(tallies, 1 + classes);
    int staged = -1;
    launchRuns<kSlotsPerStageThread>(ww.window, [&](auto shape, unsigned blocks, int threads) {
        constexpr int Run = decltype(shape)::value;
        if (!countStagedRuns<Run>(ww, keepRatio, n, blocks, threads)) return;
        KFX_LAUNCH(kCountStagedClasses<Run>, blocks, threads)
        (ww.position, ww.velocity, ww.window, keepRatio, ww.runs.starts, n, tallies, classes);
        staged = stagedTotal(ww, whitewater::runsFor(ww.window, Run), n);
    });
    std::vector<std::int32_t> host(static_cast<std::size_t>(1 + classes));
    const bool read = staged >= 0 && copyToHost(host.data(), tallies, bytesOf<std::int32_t>(1 + classes));
    deviceFree(tallies);
    if (!read) {
        cudaGetLastError();
        return -1;
    }
    std::copy(host.begin() + 1, host.end(), classCounts);
    return staged;
}

int readWhitewaterSample(float4* out, int n, float4* velocities) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    WhitewaterPool& ww = s.whitewater;
    if (!poolCanBeStaged(s) || n <= 0 || !out) return 0;
    if (n > ww.stagingSize) {
        ww.stagingSize = reallocateDevice(ww.staging, n) && reallocateDevice(ww.stagingVelocity, n) ? n : 0;
        if (ww.stagingSize == 0) return 0;
    }
    const float keepRatio = stagingKeepRatio(ww, n);
    int count = 0;
    launchRuns<kSlotsPerStageThread>(ww.window, [&](auto shape, unsigned blocks, int threads) {
        constexpr int Run = decltype(shape)::value;
        if (!countStagedRuns<Run>(ww, keepRatio, n, blocks, threads)) return;
        KFX_LAUNCH(kStageWW<Run>, blocks, threads)
        (ww.position, ww.velocity, ww.window, keepRatio, ww.runs.counts, ww.runs.starts, ww.staging,
         ww.stagingVelocity, n);
        count = std::max(stagedTotal(ww, whitewater::runsFor(ww.window, Run), n), 0);
    });
    if (count > 0 && !copyToHost(out, ww.staging, bytesOf<float4>(count))) return 0;
    if (count > 0 && velocities && !copyToHost(velocities, ww.stagingVelocity, bytesOf<float4>(count)))
        return 0;
    return count;
}
