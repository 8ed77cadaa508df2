// kStageWW and readWhitewaterSample: live whitewater as WhitewaterPoints for display, meshing, caches and
// exports, with their velocities, decimated on the device so only the requested points cross the bus. The
// keep decision hashes the slot index, so a particle that stays in its slot is kept or dropped alike from
// frame to frame, and the points come in slot order, the first n kept when more pass.
#include "solver/core/exchange_copy.h"
#include "solver/core/hash_random.cuh"
#include "solver/solver.h"
#include "whitewater/slot_runs.cuh"
#include "whitewater/whitewater_passes.h"

#include <algorithm>

namespace FluidCuda {

__device__ __forceinline__ bool keepForStaging(long long slot, float keepRatio) {
    if (keepRatio >= 1.0f) return true;
    return hashRandom(static_cast<std::uint32_t>(slot) * kSeedStride + 12345u) <= keepRatio;
}

// Slots a thread of kStageWW looks at.
constexpr int kSlotsPerStageThread = 16;

// Counting (runStarts null): each run's kept slots into runCounts. Writing: the kept slots' points and
// velocities from the run's start, the first maxOut of them.
__global__ void kStageWW(const float4* positions, const float4* velocities, int n, float keepRatio,
                         std::int32_t* runCounts, const std::int32_t* runStarts, float4* out,
                         float4* outVelocities, int maxOut) {
    const long long run = threadIndex();
    if (run >= whitewater::runsFor(n, kSlotsPerStageThread)) return;
    const auto kept = [&](long long slot) {
        return positions[slot].w >= 0.0f && keepForStaging(slot, keepRatio);
    };
    if (!runStarts) {
        runCounts[run] = whitewater::countKeptInRun<kSlotsPerStageThread>(run, n, kept);
        return;
    }
    whitewater::writeKeptInRun<kSlotsPerStageThread>(
        run, n, runStarts[run], maxOut, kept, [&](long long entry, long long slot) {
            const float4 p = positions[slot], v = velocities[slot];
            out[entry] = make_float4(p.x, p.y, p.z, v.w);
            outVelocities[entry] = v;
        });
}

} // namespace FluidCuda

int readWhitewaterSample(float4* out, int n, float4* velocities) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    WhitewaterPool& ww = s.whitewater;
    if (!s.setUp || !ww.position || !ww.velocity || s.config.whitewaterCapacity <= 0 || n <= 0 || !out)
        return 0;
    if (n > ww.stagingSize) {
        ww.stagingSize = reallocateDevice(ww.staging, n) && reallocateDevice(ww.stagingVelocity, n) ? n : 0;
        if (ww.stagingSize == 0) return 0;
    }
    const int alive = ww.window - whitewater::readScanRecord(ww).freeCount;
    const float keepRatio =
        alive > 0 && n < alive ? static_cast<float>(n) * 0.98f / static_cast<float>(alive) : 2.0f;
    const long long runs = whitewater::runsFor(ww.window, kSlotsPerStageThread);
    if (ww.window <= 0 || !whitewater::runsReady(ww.runs, runs)) return 0;
    const unsigned blocks = warpBlocksFor(ww.window, kSlotsPerStageThread);
    KFX_LAUNCH(kStageWW, blocks, kWarpBlockThreads)
    (ww.position, ww.velocity, ww.window, keepRatio, ww.runs.counts, nullptr, ww.staging, ww.stagingVelocity,
     n);
    whitewater::scanRuns(ww.runs, ww.runs.counts, ww.runs.starts, runs);
    KFX_LAUNCH(kStageWW, blocks, kWarpBlockThreads)
    (ww.position, ww.velocity, ww.window, keepRatio, ww.runs.counts, ww.runs.starts, ww.staging,
     ww.stagingVelocity, n);
    std::int32_t staged = 0;
    if (!copyToHost(&staged, ww.runs.starts + runs, sizeof staged)) return 0;
    const int count = std::clamp(staged, 0, n);
    if (count > 0 && !copyToHost(out, ww.staging, bytesOf<float4>(count))) return 0;
    if (count > 0 && velocities && !copyToHost(velocities, ww.stagingVelocity, bytesOf<float4>(count)))
        return 0;
    return count;
}
