// kStageWW and readWhitewaterSample: live whitewater as WhitewaterPoints for display, meshing, caches and
// exports, decimated on the device so only the requested points cross the bus. The keep decision hashes
// the slot index, so a particle that stays in its slot is kept or dropped alike from frame to frame.
#include "solver/core/exchange_copy.h"
#include "solver/core/hash_random.cuh"
#include "solver/core/launch_shape.h"
#include "solver/core/list_append.cuh"
#include "solver/solver.h"
#include "whitewater/whitewater_passes.h"

#include <algorithm>

namespace FluidCuda {

__device__ __forceinline__ bool keepForStaging(long long slot, float keepRatio) {
    if (keepRatio >= 1.0f) return true;
    return hashRandom(static_cast<std::uint32_t>(slot) * kSeedStride + 12345u) <= keepRatio;
}

// Slots a lane-shaped thread of kStageWW looks at (see appendKept); on a card, one.
constexpr int kSlotsPerStageThread = 16;

template <int Run>
__global__ void kStageWW(const float4* positions, const float4* velocities, int n, float keepRatio,
                         std::int32_t* counter, float4* out, int maxOut) {
    appendKept<Run>(
        threadIndex() * Run, n, counter, maxOut,
        [&](long long slot) { return positions[slot].w >= 0.0f && keepForStaging(slot, keepRatio); },
        [&](long long entry, long long slot) {
            const float4 p = positions[slot];
            out[entry] = make_float4(p.x, p.y, p.z, velocities[slot].w);
        });
}

} // namespace FluidCuda

int readWhitewaterSample(float4* out, int n) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    WhitewaterPool& ww = s.whitewater;
    if (!s.setUp || !ww.position || !ww.velocity || s.config.whitewaterCapacity <= 0 || n <= 0 || !out)
        return 0;
    if (n > ww.stagingSize) {
        ww.stagingSize = reallocateDevice(ww.staging, n) ? n : 0;
        if (ww.stagingSize == 0) return 0;
    }
    const int alive = ww.window - whitewater::readScanRecord(ww).freeCount;
    const float keepRatio =
        alive > 0 && n < alive ? static_cast<float>(n) * 0.98f / static_cast<float>(alive) : 2.0f;
    std::int32_t* counter = s.words.counter;
    if (!counter || ww.window <= 0) return 0;
    deviceZero(counter, 1);
    launchRuns<kSlotsPerStageThread>(ww.window, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kStageWW<decltype(run)::value>, blocks, threads)
        (ww.position, ww.velocity, ww.window, keepRatio, counter, ww.staging, n);
    });
    std::int32_t staged = 0;
    if (!copyToHost(&staged, counter, sizeof staged)) return 0;
    const int count = std::clamp(staged, 0, n);
    if (count > 0 && !copyToHost(out, ww.staging, bytesOf<float4>(count))) return 0;
    return count;
}
