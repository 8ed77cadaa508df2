// The samplers the whitewater passes share: grid velocity, cell-centred density, the clamped cell and the
// open-air test above a cell.
#pragma once

#include "solver/clamp.cuh"
#include "solver/face_sampling.cuh"
#include "solver/hash_random.cuh"
#include "whitewater/whitewater_records.h"

#include <cstdint>

namespace FluidCuda::whitewater {

__device__ __forceinline__ float3 gridVelocityAt(const WWGrid& w, float3 p) {
    return make_float3(sampleFace(w.faceU, w.g, 0, p), sampleFace(w.faceV, w.g, 1, p),
                       sampleFace(w.faceW, w.g, 2, p));
}

__device__ __forceinline__ bool solidAt(const WWGrid& w, long long cell) {
    return w.solid && w.solid[cell] != 0;
}

__device__ __forceinline__ int countAt(const WWGrid& w, int i, int j, int k) {
    return w.cellCount[cellIndex(w.g, i, j, k)];
}

// Trilinear over cell centres ((p - origin) / h - 0.5, floored, indices clamped to the grid).
__device__ __forceinline__ float densityAt(const float* density, const GridP& g, float3 p) {
    if (!density) return 0.0f;
    const float s[3] = {(p.x - g.ox) / g.h - 0.5f, (p.y - g.oy) / g.h - 0.5f, (p.z - g.oz) / g.h - 0.5f};
    const int n[3] = {g.nx, g.ny, g.nz};
    int lo[3], hi[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        const float b = floorf(s[a]);
        f[a] = clampTo(s[a] - b, 0.0f, 1.0f);
        const int base = b != b ? 0 : static_cast<int>(clampTo(b, -1.0f, static_cast<float>(n[a])));
        lo[a] = base < 0 ? 0 : (base > n[a] - 1 ? n[a] - 1 : base);
        hi[a] = base + 1 < 0 ? 0 : (base + 1 > n[a] - 1 ? n[a] - 1 : base + 1);
    }
    float sum = 0.0f;
    for (int c = 0; c < 8; ++c) {
        const int i = (c & 1) ? hi[0] : lo[0], j = (c & 2) ? hi[1] : lo[1], k = (c & 4) ? hi[2] : lo[2];
        const float wgt =
            ((c & 1) ? f[0] : 1.0f - f[0]) * ((c & 2) ? f[1] : 1.0f - f[1]) * ((c & 4) ? f[2] : 1.0f - f[2]);
        sum += wgt * density[cellIndex(g, i, j, k)];
    }
    return sum;
}

// Open air above a cell: the top layer, or an empty cell above that is not solid.
__device__ __forceinline__ bool airAbove(const WWGrid& w, int3 c) {
    if (c.z + 1 >= w.g.nz) return true;
    const long long above = cellIndex(w.g, c.x, c.y, c.z + 1);
    return w.cellCount[above] == 0 && !solidAt(w, above);
}

// The map cell of the 384 x 384 top-view foam map under a point, each index clamped to [lo, hi].
__device__ __forceinline__ int2 foamMapCell(const GridP& g, float3 p, int side, int lo, int hi) {
    const float fx = (p.x - g.ox) / (g.h * g.nx) * side, fy = (p.y - g.oy) / (g.h * g.ny) * side;
    const int cx = static_cast<int>(clampTo(fx, static_cast<float>(lo), static_cast<float>(hi)));
    const int cy = static_cast<int>(clampTo(fy, static_cast<float>(lo), static_cast<float>(hi)));
    return make_int2(cx, cy);
}

// Worley streaks aligned with the flow direction d: near 1 on the cell borders of the stretched lattice,
// 0.15 in the cells' middles.
__device__ __forceinline__ float streakValue(float3 p, float2 d, float spacing, float length) {
    const float a = (p.x * d.x + p.y * d.y) / length / spacing;
    const float b = (p.y * d.x - p.x * d.y) / spacing;
    // A streak length or spacing typed near 0, or a position far out, puts a and b beyond int.
    const int ia = clampToInt(floorf(a), -kLatticeReach, kLatticeReach),
              ib = clampToInt(floorf(b), -kLatticeReach, kLatticeReach);
    float f1 = 1e30f, f2 = 1e30f;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
            const int i = ia + di, j = ib + dj;
            const std::uint32_t k =
                (static_cast<std::uint32_t>(i) * 73856093u) ^ (static_cast<std::uint32_t>(j) * 19349663u);
            const float px = static_cast<float>(i) + hashRandom(k),
                        py = static_cast<float>(j) + hashRandom(k + 7u);
            const float dist = sqrtf((px - a) * (px - a) + (py - b) * (py - b));
            if (dist < f1) {
                f2 = f1;
                f1 = dist;
            } else if (dist < f2) {
                f2 = dist;
            }
        }
    return 0.15f + 0.85f * (1.0f - clampTo((f2 - f1) * 2.2f, 0.0f, 1.0f));
}

// The unit horizontal direction of a velocity, or fallback when it is shorter than minLength.
__device__ __forceinline__ float2 horizontalDirection(float3 v, float minLength, float2 fallback) {
    const float len = sqrtf(v.x * v.x + v.y * v.y);
    return len > minLength ? make_float2(v.x / len, v.y / len) : fallback;
}

} // namespace FluidCuda::whitewater
