// Collisions of a moving particle with the colliders (at the fine collider resolution when a fine mask is
// set) with per-axis bounce, friction and impact records, the push-out from inside a solid, and the domain
// walls with their open sides. Paths are walked in steps of at most half a collision cell.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/core/constant_tables.h"
#include "solver/core/fixed_point_sum.cuh"
#include "solver/g2p/g2p_params.h"
#include "solver/g2p/g2p_sampling.cuh"

namespace FluidCuda::g2p {

// What the solid test reads: the coarse solid mask, and the fine bit mask when it is set with a refinement
// of at least 2 (a point is solid when either says so).
struct CollisionGrid {
    GridP grid;
    const std::uint8_t* solidMask;
    FineColliderMask fine;
    bool useFine;
    float cell;     // the test's cell size
    int refinement; // 1 without the fine mask
};

__device__ __forceinline__ CollisionGrid collisionGrid(const G2PParams& p) {
    const FineColliderMask fine = c_fine;
    const bool useFine = fine.bits != nullptr && fine.refinement >= 2;
    return CollisionGrid{
        p.grid, p.solidMask, fine, useFine, useFine ? fine.h : p.grid.h, useFine ? fine.refinement : 1};
}

// Points outside the grid test the nearest boundary cell, so nothing slips out through a collider that
// touches a domain side.
__device__ __forceinline__ bool isSolid(const CollisionGrid& cg, float3 x) {
    if (cg.solidMask && cg.solidMask[clampedCellOf(cg.grid, x)]) return true;
    if (!cg.useFine) return false;
    const FineColliderMask& f = cg.fine;
    const long long bit = (static_cast<long long>(clampedIndex((x.z - f.oz) / f.h, f.nz - 1)) * f.ny +
                           clampedIndex((x.y - f.oy) / f.h, f.ny - 1)) *
                              f.nx +
                          clampedIndex((x.x - f.ox) / f.h, f.nx - 1);
    return (f.bits[bit >> 5] >> (bit & 31)) & 1u;
}

// Centre of the collision cell holding x.
__device__ __forceinline__ float3 collisionCellCentre(const CollisionGrid& cg, float3 x) {
    const GridP& g = cg.grid;
    const int r = cg.refinement;
    return make_float3(
        g.ox + (static_cast<float>(clampedIndex((x.x - g.ox) / cg.cell, g.nx * r - 1)) + 0.5f) * cg.cell,
        g.oy + (static_cast<float>(clampedIndex((x.y - g.oy) / cg.cell, g.ny * r - 1)) + 0.5f) * cg.cell,
        g.oz + (static_cast<float>(clampedIndex((x.z - g.oz) / cg.cell, g.nz * r - 1)) + 0.5f) * cg.cell);
}

// The collider of the coarse cell at x takes impulse on one axis and one contact (fixed-point atomic sums).
__device__ __forceinline__ void recordImpact(const G2PParams& p, float3 x, int axisIndex, float impulse) {
    if (!p.colliderIds || !p.impacts) return;
    const int collider = p.colliderIds[clampedCellOf(p.grid, x)];
    if (collider < 0 || collider >= p.impactCapacity) return;
    addFixedPoint(&p.impacts[collider].impulse[axisIndex], impulse, kImpactUnitsPerSpeed, kImpactSpeedLimit);
    atomicAdd(&p.impacts[collider].contacts, 1ull);
}

// Walks from `from` to `to` in equal steps of at most half a cell (at most maxSteps of them). True when a
// step lands in a solid: lastFree is then the point before it (from itself at the first step) and blocked
// the solid point.
__device__ __forceinline__ bool walkHitsSolid(const CollisionGrid& cg, float3 from, float3 to,
                                              float3& lastFree, float3& blocked) {
    const int maxSteps = 21 * cg.refinement;
    const float halfCells = length(to - from) / (0.5f * cg.cell);
    const int steps = halfCells < static_cast<float>(maxSteps) ? static_cast<int>(halfCells) + 1 : maxSteps;
    lastFree = from;
    for (int s = 1; s <= steps; ++s) {
        const float3 x = from + (static_cast<float>(s) / static_cast<float>(steps)) * (to - from);
        if (isSolid(cg, x)) {
            blocked = x;
            return true;
        }
        lastFree = x;
    }
    return false;
}

struct Motion {
    float3 position;
    float3 velocity;
};

// A particle that ended inside a solid with no free point on its path moves to the centre of the nearest
// free collision cell along the six axes (a moving collider prefers its own direction), loses the velocity
// into the solid, and is carried at least at the collider's speed.
__device__ __forceinline__ Motion pushOut(const G2PParams& p, const CollisionGrid& cg, float3 at, float3 v) {
    float3 colliderVelocity = make_float3(0.0f, 0.0f, 0.0f);
    if (p.solidVelocity) {
        const long long c = clampedCellOf(p.grid, at);
        colliderVelocity =
            make_float3(p.solidVelocity[3 * c], p.solidVelocity[3 * c + 1], p.solidVelocity[3 * c + 2]);
    }
    const float colliderSpeed = length(colliderVelocity);
    const bool moving = colliderSpeed > 1e-4f;
    const float3 colliderDirection = moving ? (1.0f / colliderSpeed) * colliderVelocity : colliderVelocity;
    int bestDirection = -1;
    float bestScore = 0.0f;
    float3 bestPoint = at;
    for (int d = 0; d < 6; ++d) {
        const int a = d / 2;
        const float sign = (d & 1) ? 1.0f : -1.0f;
        const float alignment = sign * axisOf(colliderDirection, a);
        if (moving && alignment < -0.1f) continue;
        for (int k = 1; k <= cg.refinement; ++k) {
            float3 x = at;
            axis(x, a) += sign * static_cast<float>(k) * cg.cell;
            if (isSolid(cg, x)) continue;
            const float distance = static_cast<float>(k) * cg.cell;
            const float score = moving ? 1000.0f * alignment - distance : -distance;
            if (bestDirection < 0 || score > bestScore) {
                bestDirection = d;
                bestScore = score;
                bestPoint = x;
            }
            break;
        }
    }
    if (bestDirection < 0) return Motion{at, make_float3(0.0f, 0.0f, 0.0f)};
    const int a = bestDirection / 2;
    const float sign = (bestDirection & 1) ? 1.0f : -1.0f;
    if (sign * axis(v, a) < 0.0f) { // moving back into the solid
        recordImpact(p, at, a, axis(v, a));
        axis(v, a) = 0.0f;
    }
    if (moving) {
        const float along = dot(v, colliderDirection);
        if (along < colliderSpeed) v = v + (colliderSpeed - along) * colliderDirection;
    }
    return Motion{collisionCellCentre(cg, bestPoint), v};
}

// Moves a particle from start towards target along the velocity `motion` (its own velocity v, or the
// midpoint velocity of the rk2 move). Stopped by a solid, it slides: from the last free point each axis in
// turn takes its share of the remaining move unless that share would enter a solid, in which case the
// collider records the impulse of the motion into it, that velocity component bounces back (restitution
// min(0.35 bounce, 0.5)) unless it already leads out of the solid, and the other two lose the friction
// share. The motion that hit is what the solid feels: with rk2 the particle's own velocity may already
// point away from a wall that the midpoint velocity ran into.
__device__ __forceinline__ Motion collide(const G2PParams& p, const CollisionGrid& cg, float3 start,
                                          float3 target, float3 v, float3 motion) {
    float3 lastFree, blocked;
    if (!walkHitsSolid(cg, start, target, lastFree, blocked)) return Motion{target, v};
    const float restitution = atMost(0.35f * p.bounce, 0.5f);
    float3 resolved = lastFree;
    for (int a = 0; a < 3; ++a) {
        if (axis(target, a) == axis(resolved, a)) continue; // no move on this axis, nothing to enter
        float3 moved = resolved;
        axis(moved, a) = axis(target, a);
        float3 reached, solidPoint;
        if (!walkHitsSolid(cg, resolved, moved, reached, solidPoint)) {
            resolved = moved;
            continue;
        }
        const float into = axis(motion, a);
        recordImpact(p, solidPoint, a, (1.0f + restitution) * into);
        const bool entering = axis(v, a) * into > 0.0f;
        for (int other = 0; other < 3; ++other) {
            const float keep = other == a ? -restitution : 1.0f - p.friction;
            axis(motion, other) *= keep;
            if (other != a || entering) axis(v, other) *= keep;
        }
    }
    if (!isSolid(cg, resolved)) return Motion{resolved, v};
    if (!isSolid(cg, lastFree)) return Motion{lastFree, make_float3(0.0f, 0.0f, 0.0f)};
    return pushOut(p, cg, lastFree, v);
}

// Keeps the particle 0.51 cells inside closed sides (the outward velocity bounces); a particle beyond an
// open side is marked as leaving by x = ox - 4h, which the open-side compaction removes.
__device__ __forceinline__ Motion keepInDomain(const G2PParams& p, Motion m) {
    const GridP& g = p.grid;
    const float origin[3] = {g.ox, g.oy, g.oz};
    const int cells[3] = {g.nx, g.ny, g.nz};
    bool leaving = false;
    for (int a = 0; a < 3; ++a) {
        const float low = origin[a] + kWallMarginCells * g.h;
        const float high = origin[a] + static_cast<float>(cells[a]) * g.h - kWallMarginCells * g.h;
        float& x = axis(m.position, a);
        float& u = axis(m.velocity, a);
        if (x < low) {
            if ((p.openSides >> (2 * a)) & 1) {
                leaving = true;
            } else {
                x = low;
                if (u < 0.0f) u = -p.bounce * u;
            }
        } else if (x > high) {
            if ((p.openSides >> (2 * a + 1)) & 1) {
                leaving = true;
            } else {
                x = high;
                if (u > 0.0f) u = -p.bounce * u;
            }
        }
    }
    if (leaving) m.position.x = g.ox - 4.0f * g.h;
    return m;
}

} // namespace FluidCuda::g2p
