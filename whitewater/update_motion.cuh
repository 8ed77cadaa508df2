// The motion of each whitewater class in kWWUpdate: foam rides the surface and follows the flow, spray
// flies with drag and air turbulence, bubbles rise and wobble, embers flicker upward, smoke rises and
// spreads, mist drifts; foam is steered along the ocean lace map.
#pragma once

#include "solver/core/solver_state.h"
#include "whitewater/update_classes.cuh"

namespace FluidCuda::whitewater {

constexpr float kTau = 6.28318530718f;

// The water surface height in one column near cell layer cz, from the density field (or the counts).
__device__ __forceinline__ bool columnSurface(const UpdateParams& u, int x, int y, int cz, float& height) {
    const WWGrid& w = u.grid;
    const GridP& g = w.g;
    for (int k = cz + 6; k >= cz - 6; --k) {
        if (k < 0 || k + 1 >= g.nz) continue;
        const long long cell = cellIndex(g, x, y, k), above = cellIndex(g, x, y, k + 1);
        if (w.density) {
            const float dk = w.density[cell], dk1 = w.density[above];
            if (dk >= 4.0f && dk1 < 4.0f) {
                height = g.oz + g.h * (k + 0.5f + fminf(fmaxf((dk - 4.0f) / (dk - dk1 + 1e-6f), 0.0f), 1.0f));
                return true;
            }
        } else if (w.cellCount[cell] >= 1 && w.cellCount[above] == 0) {
            height = g.oz + g.h * (k + 1);
            return true;
        }
    }
    return false;
}

__device__ __forceinline__ float3 moveFoam(const UpdateParams& u, float3 p, float3 v, float3 U, int cz) {
    const GridP& g = u.grid.g;
    const float dt = u.dt, dtk = dt > 1e-5f ? dt : 0.0333f;
    const float follow = 1.0f - expf(-40.0f * dt);
    v.x += (U.x - v.x) * follow;
    v.y += (U.y - v.y) * follow;
    const float cx = (p.x - g.ox) / g.h, cy = (p.y - g.oy) / g.h;
    bool found = false;
    float zs = 0.0f;
    if (cx >= 0.0f && cx < g.nx && cy >= 0.0f && cy < g.ny) {
        const float sx = cx - 0.5f, sy = cy - 0.5f;
        const int x0 = static_cast<int>(floorf(sx)), y0 = static_cast<int>(floorf(sy));
        const float fx = sx - x0, fy = sy - y0;
        float weightSum = 0.0f, heightSum = 0.0f;
        for (int n = 0; n < 4; ++n) {
            const int x = min(max(x0 + (n & 1), 0), g.nx - 1), y = min(max(y0 + (n >> 1), 0), g.ny - 1);
            const float wgt = ((n & 1) ? fx : 1.0f - fx) * ((n >> 1) ? fy : 1.0f - fy);
            float height = 0.0f;
            if (wgt > 1e-5f && columnSurface(u, x, y, cz, height)) {
                weightSum += wgt;
                heightSum += wgt * height;
            }
        }
        found = weightSum > 0.0f;
        if (found) zs = heightSum / weightSum;
    }
    if (found) {
        const float e = zs - p.z;
        const float s = 30.0f * fminf(fmaxf(1.0f - fabsf(e) / (6.0f * g.h), 0.0f), 1.0f);
        v.z += (e * s - 2.0f * sqrtf(fmaxf(s, 1e-4f)) * (v.z - U.z)) * dt;
    } else {
        v.z = 0.5f * U.z;
    }
    const float limit = g.h / dtk;
    v.z = fminf(fmaxf(v.z, -limit), limit);
    return v;
}

// The air turbulence of spray and mist: a smooth swirl keyed by position and a time of the slot's own.
__device__ __forceinline__ float swirl(float T, float P, float Q, float R) {
    return sinf(2.1f * T + P) * cosf(1.7f * T + 1.31f * Q) * sinf(1.3f * T + 0.77f * R);
}

__device__ __forceinline__ float3 moveSpray(const UpdateParams& u, long long slot, float3 p, float3 v,
                                            float3 U, float age) {
    const float dt = u.dt;
    const float k = u.airDrag > 0.0f ? 1.0f : 0.5f;
    v.x += 0.35f * k * (U.x - v.x);
    v.y += 0.35f * k * (U.y - v.y);
    v.z += 0.175f * (U.z - v.z);
    v = make_float3(v.x + dt * u.gv.x, v.y + dt * u.gv.y, v.z + dt * u.gv.z);
    if (u.airDrag > 0.01f) {
        const float f = expf(-u.airDrag * dt), terminal = u.g / (2.0f * u.airDrag);
        v.x *= f;
        v.y *= f;
        v.z = (v.z - terminal) * f + terminal;
    }
    if (u.sprayAirTurb > 0.001f) {
        const float X = 0.05f * p.x, Y = 0.05f * p.y, Z = 0.05f * p.z;
        const float T = kTau * hashRandom(static_cast<std::uint32_t>(slot) * kSeedStride) + 1.7f * age;
        const float A = (10.0f + 0.15f * fabsf(u.g)) * u.sprayAirTurb * dt;
        v.x += swirl(T, Y, Z, X) * A;
        v.y += swirl(1.13f * T, Z, X, Y) * A;
        v.z += 0.6f * swirl(0.87f * T, X, Y, Z) * A;
    }
    return v;
}

__device__ __forceinline__ float3 moveBubble(const UpdateParams& u, long long slot, float3 v, float3 U,
                                             float age) {
    const float dt = u.dt, dtk = dt > 1e-5f ? dt : 0.0333f;
    const std::uint32_t key = static_cast<std::uint32_t>(slot) * kSeedStride;
    const float size = 0.35f + 1.65f * hashRandom(key + 7u);
    const float k = fminf(1.0f, 4.0f * dt / size);
    v.x += k * (U.x - v.x);
    v.y += k * (U.y - v.y);
    const float sink = v.z < 0.0f ? fmaxf(0.0f, 1.0f + v.z / (1.0f + 0.25f * fabsf(u.g))) : 1.0f;
    v.z += k * (U.z - v.z) + size * u.B * sink * dt;
    const float phase = kTau * hashRandom(key), omega = (4.0f + 9.0f * hashRandom(key + 3u)) / size;
    const float wobble = 0.04f * u.B / size;
    v.x += wobble * sinf(phase + omega * age) * dt;
    v.y += wobble * cosf(phase + 0.83f * omega * age) * dt;
    v.z = fminf(v.z, u.grid.g.h / dtk);
    return v;
}

__device__ __forceinline__ float3 moveEmber(const UpdateParams& u, long long slot, float3 v, float age) {
    const float dt = u.dt;
    v.z += fmaxf(0.05f, 1.0f - 0.5f * age) * u.B * dt + 0.3f * u.g * dt;
    const float phase = kTau * hashRandom(static_cast<std::uint32_t>(slot) * 0xC2B2AE3Du);
    v.x += 0.06f * u.B * sinf(phase + 18.0f * age) * dt;
    v.y += 0.06f * u.B * cosf(phase + 15.0f * age + 1.4f) * dt;
    const float f = expf(-0.4f * u.airDrag * dt);
    v.x *= f;
    v.y *= f;
    return v;
}

__device__ __forceinline__ float3 moveSmoke(const UpdateParams& u, long long slot, float3 p, float3 v,
                                            float age) {
    const GridP& g = u.grid.g;
    const float dt = u.dt;
    v.z += 0.55f * u.B * dt;
    const float rx = p.x - (g.ox + 0.5f * g.h * g.nx), ry = p.y - (g.oy + 0.5f * g.h * g.ny);
    const float spread = 0.035f * u.B / sqrtf(rx * rx + ry * ry + 1.0f) * dt;
    v.x += rx * spread;
    v.y += ry * spread;
    const float phase = kTau * hashRandom(static_cast<std::uint32_t>(slot) * kSeedStrideAlt);
    v.x += 0.025f * u.B * sinf(phase + 6.0f * age) * dt;
    v.y += 0.025f * u.B * cosf(phase + 5.3f * age) * dt;
    const float f = expf(-0.2f * u.airDrag * dt);
    v.x *= f;
    v.y *= f;
    return v;
}

__device__ __forceinline__ float3 moveMist(const UpdateParams& u, long long slot, float3 p, float3 v,
                                           float age) {
    const float dt = u.dt, h = u.grid.g.h;
    const float drag = u.mistDrag > 0.001f ? u.mistDrag : 3.0f * u.airDrag + 2.0f;
    const float f = expf(-drag * dt), settle = 0.03f * u.g;
    v.x *= f;
    v.y *= f;
    v.z = (v.z - settle) * f + settle;
    const std::uint32_t key = static_cast<std::uint32_t>(slot) * 40503u;
    const float phase = kTau * hashRandom(key) + 2.3f * age;
    const float drift = 0.03f * h * dt / (dt + 1e-4f);
    v.x += drift * sinf(phase);
    v.y += drift * cosf(phase);
    const float K = u.mistAirTurbulence > 0.001f ? u.mistAirTurbulence : u.sprayAirTurb;
    if (K > 0.001f) {
        const float X = 0.04f * p.x, Y = 0.04f * p.y, Z = 0.04f * p.z;
        const float T = kTau * hashRandom(key) + 1.1f * age;
        const float A = 6.0f * K * dt;
        v.x += swirl(T, Y, Z, X) * A;
        v.y += swirl(1.19f * T, Z, X, Y) * A;
        v.z += 0.5f * swirl(0.81f * T, X, Y, Z) * A;
    }
    return v;
}

// Foam, spray and bubbles drift up the slope of the ocean lace map.
__device__ __forceinline__ float3 climbLace(const UpdateParams& u, float3 p, float3 v) {
    const GridP& g = u.grid.g;
    if (!u.foamMap || !(u.foamClimbsLace > 1e-4f) || !(g.h * g.nx / kFoamMapSide > 1e-6f)) return v;
    const int2 m = foamMapCell(g, p, kFoamMapSide, 1, kFoamMapSide - 2);
    const float* map = u.foamMap;
    const float gain = 10.0f * u.foamClimbsLace * u.dt;
    v.x += gain * (map[m.y * kFoamMapSide + m.x + 1] - map[m.y * kFoamMapSide + m.x - 1]);
    v.y += gain * (map[(m.y + 1) * kFoamMapSide + m.x] - map[(m.y - 1) * kFoamMapSide + m.x]);
    return v;
}

} // namespace FluidCuda::whitewater
