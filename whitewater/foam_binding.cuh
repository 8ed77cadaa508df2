// Foam binding's device helpers: binning and the neighbour scan of up to 24 sampled neighbours in the 3 x 3
// bins around a particle, each pulled toward a preferred spacing of 0.3 R (pushed harder when closer),
// and the particle counts of the visited bins as a gradient toward denser foam.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "whitewater/foam_bins.h"

#include <cstdint>

namespace FluidCuda::whitewater {

// The bin of (x, y); false when it lies outside 0..511 on either axis.
__host__ __device__ __forceinline__ bool binOf(const FoamBins& b, float x, float y, int& bx, int& by) {
    const float fx = (x - b.ox) / b.binSize, fy = (y - b.oy) / b.binSize;
    if (!(fx >= 0.0f) || !(fy >= 0.0f) || fx >= static_cast<float>(kBinSide) ||
        fy >= static_cast<float>(kBinSide))
        return false;
    bx = static_cast<int>(fx);
    by = static_cast<int>(fy);
    return bx < kBinSide && by < kBinSide;
}

// An entry of an overfull bin that no particle took (see keepInOverfullBin).
constexpr std::int32_t kNoBinEntry = 0x7FFFFFFF;

__device__ __forceinline__ void binParticle(const FoamBins& b, int bx, int by, std::int32_t index) {
    const long long bin = static_cast<long long>(by) * kBinSide + bx;
    const int k = atomicAdd(&b.counts[bin], 1);
    if (k < kBinEntries) b.entries[bin * kBinEntries + k] = index;
}

// A bin that more particles reached than it holds keeps, for each entry, the smallest index among the
// particles hashed to it, so that what it keeps never depends on which particles came first; its entries
// hold kNoBinEntry beforehand. Nothing for a bin that holds all its particles.
__device__ __forceinline__ void keepInOverfullBin(const FoamBins& b, int bx, int by, std::int32_t index) {
    const long long bin = static_cast<long long>(by) * kBinSide + bx;
    if (b.counts[bin] <= kBinEntries) return;
    const std::uint32_t entry = (static_cast<std::uint32_t>(index) * 0x9E3779B1u) >> 25; // 0..127
    atomicMin(&b.entries[bin * kBinEntries + entry], index);
}
static_assert(kBinEntries == 128, "keepInOverfullBin hashes an index to 7 bits");

struct NeighbourScan {
    float fx = 0.0f, fy = 0.0f; // the spacing pull F
    int k = 0;                  // neighbours within R
    float total = 0.0f;         // particles in the visited bins but the own one
    float gx = 0.0f, gy = 0.0f; // toward the denser bins
};

// Scans the bins around (px, py) for the particle `self`, reading neighbour positions from `positions`.
__device__ __forceinline__ NeighbourScan scanNeighbours(const FoamBins& b, const float4* positions,
                                                        long long self, float px, float py, int bx, int by,
                                                        float R) {
    NeighbourScan s;
    for (int dy = -1; dy <= 1; ++dy) {
        const int row = by + dy;
        if (row < 0 || row >= kBinSide) continue;
        const bool full = s.k >= kBinNeighbours; // later rows stop at their first further neighbour
        bool rowDone = false;
        for (int dx = -1; dx <= 1 && !rowDone; ++dx) {
            const int column = bx + dx;
            if (column < 0 || column >= kBinSide) continue;
            const long long bin = static_cast<long long>(row) * kBinSide + column;
            const int c = b.counts[bin];
            if (dx != 0 || dy != 0) {
                s.total += static_cast<float>(c);
                s.gx += static_cast<float>(dx * c);
                s.gy += static_cast<float>(dy * c);
            }
            const int stored = c < kBinEntries ? c : kBinEntries;
            const int stride = (stored + kBinNeighbours - 1) / kBinNeighbours > 1
                                   ? (stored + kBinNeighbours - 1) / kBinNeighbours
                                   : 1;
            for (int e = 0; e < stored && !rowDone; e += stride) {
                const std::int32_t other = b.entries[bin * kBinEntries + e];
                if (other == self || other == kNoBinEntry) continue;
                const float4 q = positions[other];
                const float ddx = q.x - px, ddy = q.y - py, dd = ddx * ddx + ddy * ddy;
                if (!(dd >= 1e-8f) || !(dd < R * R)) continue;
                const float d = sqrtf(dd);
                float t = (d - 0.3f * R) / R;
                if (t < 0.0f) t *= 2.5f;
                s.fx += ddx * t / d;
                s.fy += ddy * t / d;
                ++s.k;
                if (full || s.k == kBinNeighbours) rowDone = true;
            }
        }
    }
    return s;
}

// v limited in length to at most limit.
__host__ __device__ __forceinline__ void limitLength(float& x, float& y, float limit) {
    const float len = sqrtf(x * x + y * y);
    if (len > limit && len > 0.0f) {
        x *= limit / len;
        y *= limit / len;
    }
}

// Clumping: the foam's velocity pulled up the gradient of its neighbours' count, by strength x clumping x
// the bin size per second over the gradient's length, held to at most cap x the bin size per step.
__device__ __forceinline__ void clumpTowardNeighbours(float4& v, const NeighbourScan& s, float clumping,
                                                      float strength, float cap, float binSize, float dt) {
    const float glen = sqrtf(s.gx * s.gx + s.gy * s.gy);
    if (!(clumping > 0.001f && s.total > 0.5f && glen > 1e-4f)) return;
    const float scale = strength * clumping * binSize * dt / glen;
    float cx = scale * s.gx, cy = scale * s.gy;
    limitLength(cx, cy, cap * binSize / (dt + 1e-5f));
    v.x += cx;
    v.y += cy;
}

} // namespace FluidCuda::whitewater
