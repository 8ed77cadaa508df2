// The per-slot work of kWWUpdate: class, life and age, the stretch of foam shapes, the motion of the class,
// a collision-checked move, and the domain's limits; a particle that ends is freed (position w = -1).
#pragma once

#include "solver/g2p/g2p_collision.cuh"
#include "whitewater/update_motion.cuh"

namespace FluidCuda::whitewater {

// Neither infinite nor a NaN.
__device__ __forceinline__ bool finite(float x) {
    return fabsf(x) <= 3.402823466e38f;
}

__device__ __forceinline__ float length3(float3 a) {
    return sqrtf(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Foam is stretched by the horizontal flow; true when it tore (the particle ends).
__device__ __forceinline__ bool stretchFoam(const UpdateParams& u, long long slot, float3 p) {
    if (!(u.foamFilamentTear > 1.0f) || !u.shape) return false;
    const g2p::VelocitySample vs =
        g2p::sampleVelocityGradient(u.grid.faceU, u.grid.faceV, u.grid.faceW, u.grid.g, p);
    const float G[4] = {vs.gradient[0].x, vs.gradient[0].y, vs.gradient[1].x, vs.gradient[1].y};
    const float4 S = u.shape[slot];
    const float dt = u.dt;
    const float a = S.x + dt * (G[0] * S.x + G[1] * S.z), b = S.y + dt * (G[0] * S.y + G[1] * S.w);
    const float c = S.z + dt * (G[2] * S.x + G[3] * S.z), d = S.w + dt * (G[2] * S.y + G[3] * S.w);
    if (!finite(a) || !finite(b) || !finite(c) || !finite(d)) return false;
    const float T = a * a + b * b + c * c + d * d, det = a * d - b * c;
    const float sigma = sqrtf(T / 2.0f + sqrtf(fmaxf(0.0f, T * T / 4.0f - det * det)));
    const float cap = 4.0f * u.foamFilamentTear;
    const float scale = sigma > cap ? cap / sigma : 1.0f;
    u.shape[slot] = make_float4(a * scale, b * scale, c * scale, d * scale);
    return sigma > u.foamFilamentTear;
}

// Foam wears away where the flow's speed changes along its own direction.
__device__ __forceinline__ float erosion(const UpdateParams& u, float3 p) {
    const float h = u.grid.g.h;
    const float3 U1 = gridVelocityAt(u.grid, p);
    const float s1 = length3(U1);
    const float3 q =
        s1 > 1e-5f ? make_float3(p.x + h * U1.x / s1, p.y + h * U1.y / s1, p.z + h * U1.z / s1) : p;
    const float s2 = length3(gridVelocityAt(u.grid, q));
    return fminf(8.0f, fabsf(s2 - s1) / (h + 1e-4f) * u.foamErosion * 0.2f) * u.dt;
}

// Sub-steps of at most 0.75 cells; a step into a solid takes the particle back to its last free place and
// keeps a quarter of its speed.
__device__ __forceinline__ float3 moveChecked(const UpdateParams& u, float3 p, float3& v) {
    const FineColliderMask fine = c_fine;
    const bool useFine = fine.bits != nullptr && fine.refinement >= 2;
    const g2p::CollisionGrid cg{
        u.grid.g, u.grid.solid, fine, useFine, useFine ? fine.h : u.grid.g.h, useFine ? fine.refinement : 1};
    const float3 D = make_float3(v.x * u.dt, v.y * u.dt, v.z * u.dt);
    const int n = min(12, static_cast<int>(length3(D) / (0.75f * u.grid.g.h)) + 1);
    const float3 stepD = make_float3(D.x / n, D.y / n, D.z / n);
    for (int i = 0; i < n; ++i) {
        const float3 next = make_float3(p.x + stepD.x, p.y + stepD.y, p.z + stepD.z);
        if ((cg.solidMask || useFine) && g2p::isSolid(cg, next)) {
            v = make_float3(v.x * 0.25f, v.y * 0.25f, v.z * 0.25f);
            return p;
        }
        p = next;
    }
    return p;
}

// Clamps into the domain 0.51 cells from its sides (stopping outward motion there); false when the
// particle left through an open side.
__device__ __forceinline__ bool keepInside(const UpdateParams& u, float3& p, float3& v) {
    const GridP& g = u.grid.g;
    float* pos[3] = {&p.x, &p.y, &p.z};
    float* vel[3] = {&v.x, &v.y, &v.z};
    const float origin[3] = {g.ox, g.oy, g.oz};
    const int cells[3] = {g.nx, g.ny, g.nz};
    for (int a = 0; a < 3; ++a) {
        const float lo = origin[a] + kWallMarginCells * g.h,
                    hi = origin[a] + cells[a] * g.h - kWallMarginCells * g.h;
        if (((u.openSides >> (2 * a)) & 1) && *pos[a] < lo) return false;
        if (((u.openSides >> (2 * a + 1)) & 1) && *pos[a] > hi) return false;
    }
    for (int a = 0; a < 3; ++a) {
        const float lo = origin[a] + kWallMarginCells * g.h,
                    hi = origin[a] + cells[a] * g.h - kWallMarginCells * g.h;
        if (*pos[a] < lo) {
            *pos[a] = lo;
            if (*vel[a] < 0.0f) *vel[a] = 0.0f;
        } else if (*pos[a] > hi) {
            *pos[a] = hi;
            if (*vel[a] > 0.0f) *vel[a] = 0.0f;
        }
    }
    return true;
}

// Foam, spray and bubbles end at the domain's ceiling in the air and on a dry floor.
__device__ __forceinline__ bool lostAtTopOrFloor(const UpdateParams& u, float3 p, int3 start) {
    const WWGrid& w = u.grid;
    const GridP& g = w.g;
    if (p.z >= g.oz + g.h * (g.nz - 0.6f) && countAt(w, start.x, start.y, start.z) == 0) return true;
    if (p.z <= g.oz + 0.6f * g.h) {
        const int3 c = clampedCellCoordsOf(g, p);
        return countAt(w, c.x, c.y, 0) == 0 && countAt(w, c.x, c.y, g.nz > 1 ? 1 : 0) == 0;
    }
    return false;
}

// Out of a solid cell toward its free neighbours; false when it has none (the particle ends).
__device__ __forceinline__ bool pushOutOfSolid(const UpdateParams& u, float3& p, float3& v) {
    const WWGrid& w = u.grid;
    const GridP& g = w.g;
    if (!w.solid) return true;
    const float sx = (p.x - g.ox) / g.h, sy = (p.y - g.oy) / g.h, sz = (p.z - g.oz) / g.h;
    if (!(sx >= 0.0f && sy >= 0.0f && sz >= 0.0f && sx < g.nx && sy < g.ny && sz < g.nz)) return true;
    const int3 c = make_int3(static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sz));
    if (!solidAt(w, cellIndex(g, c.x, c.y, c.z))) return true;
    float3 N = make_float3(0.0f, 0.0f, 0.0f);
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = c.x + dx, y = c.y + dy, z = c.z + dz;
                if ((dx | dy | dz) == 0 || x < 0 || y < 0 || z < 0 || x >= g.nx || y >= g.ny || z >= g.nz)
                    continue;
                if (solidAt(w, cellIndex(g, x, y, z))) continue;
                N = make_float3(N.x + dx, N.y + dy, N.z + dz);
            }
    const float len = length3(N);
    if (len <= 1e-4f) return false;
    const float3 n = make_float3(N.x / len, N.y / len, N.z / len);
    const float frac[3] = {sx - c.x, sy - c.y, sz - c.z};
    const float dir[3] = {n.x, n.y, n.z};
    float t = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (dir[a] > 0.001f)
            t = fmaxf(t, (1.0f - frac[a]) / dir[a]);
        else if (dir[a] < -0.001f)
            t = fmaxf(t, frac[a] / -dir[a]);
    }
    const float push = g.h * fminf(fmaxf(t + 0.1f, 0.55f), 2.0f);
    p = make_float3(p.x + n.x * push, p.y + n.y * push, p.z + n.z * push);
    const float vn = v.x * n.x + v.y * n.y + v.z * n.z;
    if (vn < 0.0f)
        v = make_float3(0.72f * (v.x - n.x * vn) - 0.25f * n.x * vn,
                        0.72f * (v.y - n.y * vn) - 0.25f * n.y * vn,
                        0.72f * (v.z - n.z * vn) - 0.25f * n.z * vn);
    return true;
}

__device__ __forceinline__ void updateSlot(const UpdateParams& u, long long slot) {
    const float4 p4 = u.position[slot];
    if (p4.w < 0.0f) return;
    const float4 v4 = u.velocity[slot];
    float3 p = make_float3(p4.x, p4.y, p4.z);
    const int3 start = clampedCellCoordsOf(u.grid.g, p);
    const int oldClass = static_cast<int>(floorf(fabsf(v4.w)));
    ClassState st = classify(u, oldClass, p4.w, make_float3(v4.x, v4.y, v4.z), start);
    // Mist is spray too fine to fall through water: under water it has merged with the liquid (mist born
    // beside a wall or a solid under water, or settling into the liquid, would otherwise sink to the floor).
    if (st.cls == kMist && underWater(u.grid, start)) {
        u.position[slot].w = -1.0f;
        return;
    }
    float life = st.life * lifeSpread(slot, st.cls);
    if (st.cls == kFoam) {
        if (u.foamStreakSpacing > 0.001f) {
            const float2 d = horizontalDirection(gridVelocityAt(u.grid, p), 1e-4f, make_float2(1.0f, 0.0f));
            life *= 0.35f + 1.35f * streakValue(p, d, u.foamStreakSpacing, u.foamStreakLength);
        }
        if (stretchFoam(u, slot, p)) {
            u.position[slot].w = -1.0f;
            return;
        }
    }
    float age = st.age + u.dt;
    if (st.cls == kFoam && u.foamErosion > 0.0f) age += erosion(u, p);
    if (age >= life) {
        u.position[slot].w = -1.0f;
        return;
    }
    const float3 U = gridVelocityAt(u.grid, p);
    float3 v = st.v;
    switch (st.cls) {
    case kFoam:
        v = moveFoam(u, p, v, U, start.z);
        break;
    case kSpray:
        v = moveSpray(u, slot, p, v, U, age);
        break;
    case kBubbles:
        v = moveBubble(u, slot, v, U, age);
        break;
    case kEmbers:
        v = moveEmber(u, slot, v, age);
        break;
    case kSmoke:
        v = moveSmoke(u, slot, p, v, age);
        break;
    default:
        v = moveMist(u, slot, p, v, age);
        break;
    }
    if (st.cls <= kBubbles) v = climbLace(u, p, v);
    p = moveChecked(u, p, v);
    if (!keepInside(u, p, v) || (st.cls <= kBubbles && lostAtTopOrFloor(u, p, start)) ||
        !pushOutOfSolid(u, p, v)) {
        u.position[slot].w = -1.0f;
        return;
    }
    u.position[slot] = make_float4(p.x, p.y, p.z, age);
    u.velocity[slot] = make_float4(
        v.x, v.y, v.z, static_cast<float>(st.cls) + fminf(fmaxf(1.0f - age / life, 0.02f), 0.98f));
}

} // namespace FluidCuda::whitewater
