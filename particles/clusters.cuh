// Per-particle and per-slot work of the cluster passes: centroid sums, the pull that binds a particle to its
// cluster (or breaks it off), the walls between neighbouring clusters, and shape matching to a captured rest
// shape through the rotation of each cluster's moment matrix.
#pragma once

#include "solver/pool/cluster_cells.cuh"
#include "solver/g2p/deformation_stats.cuh"
#include "solver/g2p/g2p_vec.cuh"
#include "solver/core/fixed_point_sum.cuh"
#include "solver/core/grid.h"
#include "solver/pool/particle_flags.h"

#include <cfloat>
#include <cstdint>

namespace FluidCuda {

// Ids from bit 31 up (32768 and above in the cluster field) name the smaller clusters made by breaking:
// 32768 + level x 10922 + local, level 0..2.
constexpr unsigned kRefinedClusterBase = 32768u;
constexpr unsigned kRefinedClustersPerLevel = 10922u;
constexpr int kRefinedLevels = 3;
constexpr int kClusterMinMembers = 4; // fewer particles exert no pull, wall or shape force
constexpr int kRefinedClusterSlots = 65536;

struct ClusterLaunch {
    float4* position;
    float4* velocity;
    std::uint32_t* flags;
    float4* rest; // rest offset from the centroid, w = 1 once captured; null without shape matching
    int restSlots;
    int live;
    GridP grid;
    float4* accumulator;         // per slot: sum x, y, z, count (from sums)
    unsigned long long* sums;    // per slot: x, y, z in kClusterUnitsPerCell units from the origin, count
    float* matrices;             // 9 floats per slot (from moments)
    unsigned long long* moments; // 9 per slot, in kClusterUnitsPerCell units of a cell squared
    int slots;
    std::uint32_t* breakCounter;
    int edge;          // E
    float cellSize;    // nx h / E
    float stiffness;   // pull per unit excess distance
    float resistRange; // in cluster cells
    float breakForce;
    bool smallerOnBreak;
    int subdivision;
    float wallGap; // in cluster cells
    float hardness;
    float dt; // the frame's time step
};

// The particle's cluster slot when it is a valid one with enough members, else 0.
__device__ __forceinline__ unsigned clusterSlotOf(const ClusterLaunch& c, long long t) {
    const unsigned id = flagsCluster(c.flags[t]);
    if (id == 0 || id >= static_cast<unsigned>(c.slots)) return 0;
    return c.accumulator[id].w >= static_cast<float>(kClusterMinMembers) ? id : 0;
}

__device__ __forceinline__ float3 clusterCentroid(const ClusterLaunch& c, unsigned slot) {
    const float4 sum = c.accumulator[slot];
    return make_float3(sum.x / sum.w, sum.y / sum.w, sum.z / sum.w);
}

// A cluster's centroid and moment matrix are summed in fixed point, so the same in any thread order: a
// millionth of a grid cell (positions from the grid's origin, moments in cells squared), and room for 2^20
// cells a term over millions of particles a cluster; grids are some thousand cells a side.
constexpr float kClusterUnitsPerCell = 1048576.0f;
constexpr float kClusterCellLimit = 1048576.0f;
constexpr int kClusterSumWords = 4;
constexpr int kClusterMomentWords = 9;

__device__ __forceinline__ void accumulateCluster(const ClusterLaunch& c, long long t) {
    const unsigned id = flagsCluster(c.flags[t]);
    if (id == 0 || id >= static_cast<unsigned>(c.slots)) return;
    const float4 p = c.position[t];
    const GridP& g = c.grid;
    unsigned long long* slot = c.sums + kClusterSumWords * static_cast<long long>(id);
    addFixedPoint(&slot[0], (p.x - g.ox) / g.h, kClusterUnitsPerCell, kClusterCellLimit);
    addFixedPoint(&slot[1], (p.y - g.oy) / g.h, kClusterUnitsPerCell, kClusterCellLimit);
    addFixedPoint(&slot[2], (p.z - g.oz) / g.h, kClusterUnitsPerCell, kClusterCellLimit);
    atomicAdd(&slot[3], 1ull);
}

// The slot's position sums in scene units and its count, as the passes after the sums read them.
__device__ __forceinline__ float4 clusterSlotSums(const ClusterLaunch& c, long long slot) {
    const GridP& g = c.grid;
    const unsigned long long* sum = c.sums + kClusterSumWords * slot;
    const float count = static_cast<float>(sum[3]);
    return make_float4(fixedPointValue(sum[0], kClusterUnitsPerCell) * g.h + count * g.ox,
                       fixedPointValue(sum[1], kClusterUnitsPerCell) * g.h + count * g.oy,
                       fixedPointValue(sum[2], kClusterUnitsPerCell) * g.h + count * g.oz, count);
}

// The id a particle takes when it breaks off: 0 (no cluster), or with smaller clusters on the next level
// of refinement of the cell it is in; past the last level it is 0.
__host__ __device__ __forceinline__ unsigned brokenClusterId(const ClusterLaunch& c, unsigned id, float3 p) {
    if (!c.smallerOnBreak || c.edge < 2) return 0u;
    const int level =
        id < kRefinedClusterBase
            ? 0
            : static_cast<int>(((id - kRefinedClusterBase) >> 1) / (kRefinedClustersPerLevel / 2)) + 1;
    if (level >= kRefinedLevels) return 0u;
    long long refined = c.edge;
    for (int i = 0; i <= level && refined <= 1024; ++i)
        refined *= c.subdivision;
    const int edge = static_cast<int>(refined < 1024 ? refined : 1024);
    const int cell = searchClusterCell(p, c.grid, edge, 0.0f, 1.0f).cell;
    const unsigned local = (static_cast<unsigned>(cell + 1) % 65536u) % kRefinedClustersPerLevel;
    return kRefinedClusterBase + static_cast<unsigned>(level) * kRefinedClustersPerLevel + local;
}

// Moves particle t (at p4) by `move` and gives it half of that move as velocity over the step.
__device__ __forceinline__ void shiftParticle(const ClusterLaunch& c, long long t, float4 p4, float3 move) {
    using namespace g2p;
    c.position[t] = make_float4(p4.x + move.x, p4.y + move.y, p4.z + move.z, p4.w);
    if (c.dt > 1e-6f) {
        const float4 u = c.velocity[t];
        const float3 dv = (0.5f / c.dt) * move;
        c.velocity[t] = make_float4(u.x + dv.x, u.y + dv.y, u.z + dv.z, u.w);
    }
}

__device__ __forceinline__ void bindToCluster(const ClusterLaunch& c, long long t) {
    using namespace g2p;
    const unsigned slot = clusterSlotOf(c, t);
    if (slot == 0) return;
    const float4 p4 = c.position[t];
    const float3 v = clusterCentroid(c, slot) - xyz(p4);
    const float distance = length(v);
    if (distance < 1e-5f) return;
    const float excess = distance - (0.5f * c.cellSize + c.resistRange * c.cellSize);
    if (excess <= 0.0f) return;
    const float force = excess * c.stiffness;
    if (c.breakForce > 1e-4f && force > c.breakForce) {
        const unsigned id = brokenClusterId(c, flagsCluster(c.flags[t]), xyz(p4));
        c.flags[t] = withCluster(c.flags[t], id);
        if (c.rest && t < c.restSlots) c.rest[t] = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
        atomicAdd(c.breakCounter, 1u);
        return;
    }
    const float step = fminf(force * c.dt, 0.33f * distance);
    const float3 move = (step / distance) * v;
    shiftParticle(c, t, p4, move);
}

// A particle of an unrefined cluster that reaches past the plane halfway to a neighbouring cluster's
// centroid (less the gap) is put back behind it.
__device__ __forceinline__ void keepInsideClusterCell(const ClusterLaunch& c, long long t) {
    using namespace g2p;
    const unsigned slot = clusterSlotOf(c, t);
    if (slot == 0 || slot >= kRefinedClusterBase) return;
    const int e = c.edge;
    const int cell = static_cast<int>(slot) - 1;
    const int bx = cell % e, by = (cell / e) % e, bz = cell / (e * e);
    if (bz >= e) return;
    const float4 p4 = c.position[t];
    const float3 own = clusterCentroid(c, slot);
    const float3 r = xyz(p4) - own;
    float3 correction = make_float3(0.0f, 0.0f, 0.0f);
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = bx + dx, y = by + dy, z = bz + dz;
                if ((dx | dy | dz) == 0 || x < 0 || y < 0 || z < 0 || x >= e || y >= e || z >= e) continue;
                const unsigned other = static_cast<unsigned>((z * e + y) * e + x + 1);
                if (other >= static_cast<unsigned>(c.slots) ||
                    c.accumulator[other].w < static_cast<float>(kClusterMinMembers))
                    continue;
                const float3 n = clusterCentroid(c, other) - own;
                const float n2 = dot(n, n);
                if (n2 < 1e-8f) continue;
                const float span = sqrtf(n2);
                const float3 unit = (1.0f / span) * n;
                const float penetration = dot(r, unit) - (0.5f * span - c.wallGap * c.cellSize);
                if (penetration > 0.0f) correction = correction - penetration * unit;
            }
    if (correction.x == 0.0f && correction.y == 0.0f && correction.z == 0.0f) return;
    shiftParticle(c, t, p4, correction);
}

// Adds q r^T of the particle to its cluster's moment matrix, capturing its rest offset the first time.
__device__ __forceinline__ void accumulateClusterMoment(const ClusterLaunch& c, long long t) {
    using namespace g2p;
    const unsigned slot = clusterSlotOf(c, t);
    if (slot == 0 || t >= c.restSlots) return;
    const float3 q = xyz(c.position[t]) - clusterCentroid(c, slot);
    float4 rest = c.rest[t];
    if (rest.w < 0.5f) {
        rest = make_float4(q.x, q.y, q.z, 1.0f);
        c.rest[t] = rest;
    }
    const float perCell = 1.0f / c.grid.h;
    const float qa[3] = {q.x * perCell, q.y * perCell, q.z * perCell};
    const float rb[3] = {rest.x * perCell, rest.y * perCell, rest.z * perCell};
    unsigned long long* m = c.moments + kClusterMomentWords * static_cast<long long>(slot);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            addFixedPoint(&m[3 * a + b], qa[a] * rb[b], kClusterUnitsPerCell, kClusterCellLimit);
}

// The slot's moment matrix in scene units squared.
__device__ __forceinline__ void clusterMoment(const ClusterLaunch& c, long long slot, float* m) {
    const float cellArea = c.grid.h * c.grid.h;
    const unsigned long long* sum = c.moments + kClusterMomentWords * slot;
    for (int i = 0; i < kClusterMomentWords; ++i)
        m[i] = fixedPointValue(sum[i], kClusterUnitsPerCell) * cellArea;
}

// The rotation of the polar decomposition of m (row-major), in place: R <- (R + R^-T) / 2 until it settles.
// A singular matrix has no rotation to offer and becomes the identity.
__host__ __device__ __forceinline__ void polarRotation(float* m) {
    if (fabsf(determinant3(m)) < 1e-12f) {
        for (int i = 0; i < 9; ++i)
            m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return;
    }
    for (int iteration = 0; iteration < 12; ++iteration) {
        const float det = determinant3(m);
        if (fabsf(det) < 1e-12f) break;
        // R^-T = cofactor matrix / det.
        const float inverseT[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                                   (m[3] * m[7] - m[4] * m[6]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                                   (m[0] * m[8] - m[2] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                                   (m[1] * m[5] - m[2] * m[4]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                                   (m[0] * m[4] - m[1] * m[3]) / det};
        float change = 0.0f;
        for (int i = 0; i < 9; ++i) {
            const float next = 0.5f * (m[i] + inverseT[i]);
            change += fabsf(next - m[i]);
            m[i] = next;
        }
        if (change < 1e-6f) break;
    }
}

// Moves a particle towards where its rest offset, turned with the cluster, puts it.
__device__ __forceinline__ void matchClusterShape(const ClusterLaunch& c, long long t) {
    using namespace g2p;
    const unsigned slot = clusterSlotOf(c, t);
    if (slot == 0 || t >= c.restSlots) return;
    const float4 rest = c.rest[t];
    if (rest.w < 0.5f) return;
    const float* r = c.matrices + 9ll * slot;
    const float3 turned = make_float3(r[0] * rest.x + r[1] * rest.y + r[2] * rest.z,
                                      r[3] * rest.x + r[4] * rest.y + r[5] * rest.z,
                                      r[6] * rest.x + r[7] * rest.y + r[8] * rest.z);
    const float4 p4 = c.position[t];
    const float3 d = clusterCentroid(c, slot) + turned - xyz(p4);
    if (!(fabsf(d.x) <= FLT_MAX && fabsf(d.y) <= FLT_MAX && fabsf(d.z) <= FLT_MAX)) return;
    const float distance = length(d);
    if (distance < 1e-6f) return;
    const float step = fminf(fminf(c.hardness, 1.0f) * distance, 0.33f * c.grid.h);
    const float3 move = (step / distance) * d;
    c.position[t] = make_float4(p4.x + move.x, p4.y + move.y, p4.z + move.z, p4.w);
    const float3 dv =
        c.dt > 1e-6f ? capLength((0.5f / c.dt) * move, c.grid.h / c.dt) : make_float3(0.0f, 0.0f, 0.0f);
    const float4 u = c.velocity[t];
    c.velocity[t] = make_float4(u.x + dv.x, u.y + dv.y, u.z + dv.z, u.w);
}

} // namespace FluidCuda
