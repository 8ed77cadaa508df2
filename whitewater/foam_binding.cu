// Foam binding's kernels. Binning appends particle indices to their bin through one atomic counter per
// bin, chooses again in bins that overflowed, then orders each bin's indices; a bind thread reads the bins
// and other particles' positions and writes only its own particle. The pool pass reads every position from
// the copy taken before it and writes the moved positions into the pool, so no thread reads a position
// another thread is writing.
#include "solver/core/hash_random.cuh"
#include "solver/core/launch.h"
#include "solver/pool/particle_flags.h"
#include "solver/transfer/particle_sort.cuh"
#include "whitewater/foam_binding.cuh"
#include "whitewater/foam_binding_kernels.h"
#include "whitewater/whitewater_grid.cuh"

namespace FluidCuda {

using whitewater::FoamBins;
using whitewater::NeighbourScan;

namespace {

__device__ __forceinline__ bool poolFoam(float4 p, float4 v) {
    return p.w >= 0.0f && v.w >= -0.5f && v.w < 1.0f;
}

// The cell 1.5 cells above p (indices clamped after the offset) holds particles.
__device__ __forceinline__ bool coveredAbove(const whitewater::WWGrid& w, float4 p) {
    return w.cellCount[clampedCellOf(w.g, make_float3(p.x, p.y, p.z + 1.5f * w.g.h))] != 0;
}

__device__ __forceinline__ bool taggedFoam(std::uint32_t flags) {
    return (flags & 14u) == 2u;
}

} // namespace

__global__ void kFoamBinClear(std::int32_t* counts) {
    const long long bin = threadIndex();
    if (bin < whitewater::kBinCount) counts[bin] = 0;
}

// The fills run twice: first every particle is counted (and stored while its bin has room), then, in the
// overfull bins only, the particles that bin keeps are chosen again (keepInOverfullBin).
__device__ __forceinline__ void fillBin(const FoamBins& bins, float x, float y, std::int32_t index,
                                        bool overfullPass) {
    int bx, by;
    if (!whitewater::binOf(bins, x, y, bx, by)) return;
    if (overfullPass)
        whitewater::keepInOverfullBin(bins, bx, by, index);
    else
        whitewater::binParticle(bins, bx, by, index);
}

__global__ void kFoamBinFill(const float4* positions, const float4* velocities, int window, FoamBins bins,
                             bool overfullPass) {
    const long long slot = threadIndex();
    if (slot >= window) return;
    const float4 p = positions[slot];
    if (poolFoam(p, velocities[slot])) fillBin(bins, p.x, p.y, static_cast<std::int32_t>(slot), overfullPass);
}

__global__ void kFoamBinFillP(whitewater::TaggedBindParams params, FoamBins bins, bool overfullPass) {
    const long long i = threadIndex();
    if (i >= params.live || !taggedFoam(params.flags[i])) return;
    const float4 p = params.position[i];
    if (params.surfaceOnly && params.grid.cellCount && coveredAbove(params.grid, p)) return;
    fillBin(bins, p.x, p.y, static_cast<std::int32_t>(i), overfullPass);
}

// Before the overfull pass: an overfull bin's entries are emptied for it to choose again.
__global__ void kFoamBinEmptyOverfull(FoamBins bins) {
    const long long bin = threadIndex();
    if (bin < whitewater::kBinCount && bins.counts[bin] > whitewater::kBinEntries)
        for (int e = 0; e < whitewater::kBinEntries; ++e)
            bins.entries[bin * whitewater::kBinEntries + e] = whitewater::kNoBinEntry;
}

// The indices a bin holds, ascending (unused entries of an overfull bin last): the fill stores them in
// whatever order threads ran, and the bind sums its neighbours' pulls in entry order.
__global__ void kFoamBinOrder(FoamBins bins) {
    const long long bin = threadIndex();
    if (bin >= whitewater::kBinCount) return;
    const int stored = min(bins.counts[bin], whitewater::kBinEntries);
    std::int32_t* entries = bins.entries + bin * whitewater::kBinEntries;
    if (stored > 1) sortIndices(entries, entries + stored);
}

__global__ void kFoamBind(whitewater::PoolBindParams params, FoamBins bins) {
    const long long slot = threadIndex();
    if (slot >= params.window) return;
    const float4 p = params.previous[slot];
    float4 v = params.velocity[slot];
    if (!poolFoam(p, v)) return;
    int bx, by;
    if (!whitewater::binOf(bins, p.x, p.y, bx, by)) return;
    const float a = params.foamLife > 0.001f ? 1.0f - 0.75f * fminf(1.0f, p.w / params.foamLife) : 1.0f;
    const NeighbourScan s =
        whitewater::scanNeighbours(bins, params.previous, slot, p.x, p.y, bx, by, params.R);
    if (s.k == 0) return;
    const float R = params.R, dt = params.dt, k = static_cast<float>(s.k);
    const float c = fminf(0.35f, a * params.foamBind * 6.0f * dt);
    float dvx = c * s.fx * R / k * 8.0f, dvy = c * s.fy * R / k * 8.0f;
    whitewater::limitLength(dvx, dvy, 0.06f * R / (dt + 1e-5f));
    v.x += dvx;
    v.y += dvy;
    float4 moved = p;
    if (params.foamBind > 0.001f) {
        float dpx = s.fx * a * params.foamBind * 0.15f * R / k,
              dpy = s.fy * a * params.foamBind * 0.15f * R / k;
        whitewater::limitLength(dpx, dpy, 0.12f * R);
        const GridP& g = params.grid.g;
        const int ci = static_cast<int>(floorf((p.x + dpx - g.ox) / g.h)),
                  cj = static_cast<int>(floorf((p.y + dpy - g.oy) / g.h)),
                  ck = static_cast<int>(floorf((p.z - g.oz) / g.h));
        const bool inside = ci >= 0 && cj >= 0 && ck >= 0 && ci < g.nx && cj < g.ny && ck < g.nz;
        if (!inside || !whitewater::solidAt(params.grid, cellIndex(g, ci, cj, ck))) {
            moved.x += dpx;
            moved.y += dpy;
        }
    }
    whitewater::clumpTowardNeighbours(v, s, params.foamClumping, 2.0f * a, 0.025f, bins.binSize, dt);
    params.position[slot] = moved;
    params.velocity[slot] = v;
}

__global__ void kFoamBindP(whitewater::TaggedBindParams params, FoamBins bins) {
    const long long i = threadIndex();
    if (i >= params.live) return;
    const std::uint32_t flags = params.flags[i];
    if (!taggedFoam(flags)) return;
    const float4 p = params.position[i];
    const whitewater::WWGrid& w = params.grid;
    if (params.surfaceOnly && w.cellCount && coveredAbove(w, p)) return;
    int bx, by;
    if (!whitewater::binOf(bins, p.x, p.y, bx, by)) return;
    const float weight = flagsTag(flags) == 2u ? 1.0f : 0.55f;
    const float R = params.R, dt = params.dt;
    const NeighbourScan s = whitewater::scanNeighbours(bins, params.position, i, p.x, p.y, bx, by, R);
    float4 v = params.velocity[i];
    const bool faces = w.faceU && w.faceV && w.faceW;
    const float3 here = make_float3(p.x, p.y, p.z);
    if (params.surfaceLock > 0.001f && faces) {
        const float3 U = whitewater::gridVelocityAt(w, here);
        const float m = fminf(1.0f, params.surfaceLock);
        v.x += m * (U.x - v.x);
        v.y += m * (U.y - v.y);
        v.z += 0.6f * m * (U.z - v.z);
    }
    if (s.k > 0) {
        const float c = fminf(0.25f, weight * params.cohesion * 4.0f * dt), k = static_cast<float>(s.k);
        float dvx = c * s.fx * R / k * 8.0f, dvy = c * s.fy * R / k * 8.0f;
        whitewater::limitLength(dvx, dvy, 0.035f * R / (dt + 1e-5f));
        v.x += dvx;
        v.y += dvy;
    }
    if (params.foamPattern > 0.001f && params.patternRadius > 1e-4f) {
        const float qx = (p.x - w.g.ox) / params.patternRadius, qy = (p.y - w.g.oy) / params.patternRadius;
        const int ci = clampToInt(floorf(qx), -kLatticeReach, kLatticeReach),
                  cj = clampToInt(floorf(qy), -kLatticeReach, kLatticeReach);
        const float A = params.patternSpeed * params.simTime;
        float best = 1e30f, ox = 0.0f, oy = 0.0f;
        std::uint32_t bestKey = 0;
        for (int j = cj - 1; j <= cj + 1; ++j)
            for (int ii = ci - 1; ii <= ci + 1; ++ii) {
                const std::uint32_t n = (static_cast<std::uint32_t>(ii) * 73856093u) ^
                                        (static_cast<std::uint32_t>(j) * 19349663u);
                const float theta = 6.2831853f * hashRandom(n + 2u);
                const float fx = static_cast<float>(ii) + hashRandom(n) + A * cosf(theta);
                const float fy = static_cast<float>(j) + hashRandom(n + 1u) + A * sinf(theta);
                const float d = sqrtf((fx - qx) * (fx - qx) + (fy - qy) * (fy - qy));
                if (d < best) {
                    best = d;
                    ox = fx - qx;
                    oy = fy - qy;
                    bestKey = n;
                }
            }
        if (best > 1e-5f) {
            float S = 1.0f;
            if (params.patternSizeVariation > 1e-4f) {
                const float r = hashRandom(bestKey + 7u);
                S = fmaxf(0.2f, 1.0f + params.patternSizeVariation * (2.0f * r * r - 0.5f));
            }
            const float f = 1.0f - best / S;
            if (f > 0.0f) {
                const float ex = -ox / best, ey = -oy / best, st = params.patternStringy;
                const float scale = f * f * params.foamPattern * params.patternRadius * dt * 3.0f;
                float dvx = scale * (ex - ey * st), dvy = scale * (ex * st + ey);
                whitewater::limitLength(dvx, dvy, 0.03f * params.patternRadius / (dt + 1e-5f));
                v.x += dvx;
                v.y += dvy;
            }
        }
    }
    whitewater::clumpTowardNeighbours(v, s, params.foamClumping, 1.5f * weight, 0.02f, bins.binSize, dt);
    params.velocity[i] = v;
    if (params.foamErosion > 0.001f && faces) {
        const float3 U1 = whitewater::gridVelocityAt(w, here);
        const float s1 = sqrtf(U1.x * U1.x + U1.y * U1.y + U1.z * U1.z);
        const float3 ahead = s1 > 1e-5f ? make_float3(here.x + w.g.h * U1.x / s1, here.y + w.g.h * U1.y / s1,
                                                      here.z + w.g.h * U1.z / s1)
                                        : here;
        const float3 U2 = whitewater::gridVelocityAt(w, ahead);
        const float s2 = sqrtf(U2.x * U2.x + U2.y * U2.y + U2.z * U2.z);
        const float chance = fabsf(s2 - s1) / (w.g.h + 1e-4f) * params.foamErosion * 0.1f * dt;
        const std::uint32_t seed =
            static_cast<std::uint32_t>(i) * kSeedStride + static_cast<std::uint32_t>(s1 * 977.0f);
        if (chance > hashRandom(seed)) params.flags[i] = withTagAge(withTag(flags, 0u), 0u);
    }
}

__global__ void kFoamBinStat(const std::int32_t* counts, std::int32_t* out) {
    const long long bin = threadIndex();
    if (bin < whitewater::kBinCount) {
        const int c = counts[bin];
        if (c >= 1) atomicAdd(&out[0], c);
        if (c > whitewater::kBinEntries) atomicAdd(&out[1], 1);
    }
}

namespace whitewater {

void launchFoamBinClear(const FoamBins& bins) {
    KFX_LAUNCH(kFoamBinClear, blocksFor(whitewater::kBinCount), kBlockThreads)(bins.counts);
}

void launchFoamBinFill(const FoamBins& bins, const float4* positions, const float4* velocities, int window) {
    if (window <= 0) return;
    KFX_LAUNCH(kFoamBinFill, blocksFor(window), kBlockThreads)(positions, velocities, window, bins, false);
    KFX_LAUNCH(kFoamBinEmptyOverfull, blocksFor(whitewater::kBinCount), kBlockThreads)(bins);
    KFX_LAUNCH(kFoamBinFill, blocksFor(window), kBlockThreads)(positions, velocities, window, bins, true);
    KFX_LAUNCH(kFoamBinOrder, blocksFor(whitewater::kBinCount), kBlockThreads)(bins);
}

void launchFoamBinFillP(const FoamBins& bins, const TaggedBindParams& p) {
    if (p.live <= 0) return;
    KFX_LAUNCH(kFoamBinFillP, blocksFor(p.live), kBlockThreads)(p, bins, false);
    KFX_LAUNCH(kFoamBinEmptyOverfull, blocksFor(whitewater::kBinCount), kBlockThreads)(bins);
    KFX_LAUNCH(kFoamBinFillP, blocksFor(p.live), kBlockThreads)(p, bins, true);
    KFX_LAUNCH(kFoamBinOrder, blocksFor(whitewater::kBinCount), kBlockThreads)(bins);
}

void launchFoamBind(const FoamBins& bins, const PoolBindParams& p) {
    if (p.window <= 0) return;
    KFX_LAUNCH(kFoamBind, blocksFor(p.window), kBlockThreads)(p, bins);
}

void launchFoamBindP(const FoamBins& bins, const TaggedBindParams& p) {
    if (p.live <= 0) return;
    KFX_LAUNCH(kFoamBindP, blocksFor(p.live), kBlockThreads)(p, bins);
}

void launchFoamBinStat(const FoamBins& bins, std::int32_t* out) {
    KFX_LAUNCH(kFoamBinStat, blocksFor(whitewater::kBinCount), kBlockThreads)(bins.counts, out);
}

} // namespace whitewater
} // namespace FluidCuda
