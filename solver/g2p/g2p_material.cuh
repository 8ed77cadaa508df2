// Material behaviour of the grid-to-particle update, per particle: heat exchange with the grid and cooling,
// cold rigidity, rest calm, granular yield with wetness and compaction hardening, damping and the speed cap.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/core/liquid_scales.h"
#include "solver/g2p/g2p_params.h"
#include "solver/g2p/g2p_vec.cuh"

namespace FluidCuda::g2p {

__host__ __device__ __forceinline__ float clamp01(float x) {
    return clampTo(x, 0.0f, 1.0f);
}

// Air: no particle and no solid.
__device__ __forceinline__ bool isAirCell(const G2PParams& p, long long cell) {
    return p.cellCount[cell] == 0 && !(p.solidMask && p.solidMask[cell]);
}

// How strongly the particle's cell loses heat to the air. With the crust on all faces each of the six
// neighbours in the grid that is air adds a quarter on top of 0.75; otherwise only air (or the grid's top)
// right above counts.
__device__ __forceinline__ float heatExposure(const G2PParams& p, int3 c) {
    const GridP& g = p.grid;
    if (!p.crustAllFaces)
        return c.z + 1 >= g.nz || isAirCell(p, cellIndex(g, c.x, c.y, c.z + 1)) ? 1.0f : 0.0f;
    int airFaces = 0;
    for (int n = 0; n < 6; ++n) {
        const int step = (n & 1) ? 1 : -1;
        const int i = c.x + (n / 2 == 0 ? step : 0);
        const int j = c.y + (n / 2 == 1 ? step : 0);
        const int k = c.z + (n / 2 == 2 ? step : 0);
        if (i < 0 || j < 0 || k < 0 || i >= g.nx || j >= g.ny || k >= g.nz) continue;
        airFaces += isAirCell(p, cellIndex(g, i, j, k)) ? 1 : 0;
    }
    return airFaces > 0 ? 0.75f + 0.25f * static_cast<float>(airFaces) : 0.0f;
}

// The particle's temperature after this substep: conduction towards its cell's mean (when the grid holds
// it), then surface and core cooling by exposure (or the pull towards the hold temperature). Normalised to
// 0..1.
__device__ __forceinline__ float exchangeHeat(const G2PParams& p, int3 c, long long cell, float heat) {
    if (p.temperatureGrid) heat += atMost(p.dt * p.heatConduction, 1.0f) * (p.temperatureGrid[cell] - heat);
    const float rate = (p.coreCooling + (p.surfaceCooling - p.coreCooling) * heatExposure(p, c)) * p.dt;
    heat = p.holdOn ? heat + (p.holdLevel - heat) * atMost(rate, 1.0f) : heat - rate;
    return clamp01(heat);
}

// How rigid cold material is at this temperature: 0 molten, up to the cold-rigidity setting when frozen.
__device__ __forceinline__ float coldRigidity(const G2PParams& p, float heat) {
    float solidity = 1.0f - heat;
    if (p.meltRange > 1e-4f) {
        const float x = clamp01((p.meltPoint - heat) / p.meltRange);
        solidity = x * x * (3.0f - 2.0f * x);
    }
    return solidity * p.coldRigidity;
}

// Particles slower than kCalmSpeed cells per cell time lose horizontal speed, the more the slower: resting
// liquid settles instead of creeping. The limit is a speed, not a share of a cell a substep: that would be
// tens of cells a second, damping every gentle slosh and wave within a period, and more the more substeps a
// frame took.
__device__ __forceinline__ float3 calmAtRest(float3 v, float h, float dt, float cellTime) {
    const float speed = length(v);
    const float limit = kCalmSpeed * h / cellTime;
    if (speed < limit) {
        const float keep = atLeast(1.0f - kCalmRate * (1.0f - speed / limit) * dt / cellTime, 0.0f);
        v.x *= keep;
        v.y *= keep;
    }
    return v;
}

// A grain's wetness moves towards its cell's share of water, or dries when the cell holds hardly any.
__device__ __forceinline__ float updateWetness(const G2PParams& p, long long cell, float wetness) {
    const float target =
        p.particlesPerCell > 0.5f ? atMost(p.wetSource[cell] / p.particlesPerCell, 1.0f) : 0.0f;
    if (target > 0.02f)
        wetness += (target - wetness) * (1.0f - expf(-p.dt * p.wettingRate));
    else
        wetness -= wetness * (1.0f - expf(-p.dt * p.dryingRate));
    return clamp01(wetness);
}

// The grain's yield: packed material is stronger (compaction hardening and internal friction), and damp
// sand grips best at 40% wetness.
__device__ __forceinline__ float granularYield(const G2PParams& p, long long cell, bool wetGrip,
                                               float wetness) {
    float yield = p.yieldStress;
    if (p.density && (p.compactionHardening > 1e-4f || p.internalFriction > 1e-4f)) {
        const float packing = clampTo(p.density[cell] / p.particlesPerCell - 1.0f, 0.0f, 4.0f);
        yield = (1.0f + sinhf(packing * p.compactionHardening)) * yield +
                packing * p.internalFrictionAlpha * yield;
    }
    if (wetGrip) {
        const float grip = wetness <= 0.4f ? wetness / 0.4f : (1.0f - wetness) / 0.6f;
        yield *= 1.0f + grip * p.wetGrip;
    }
    return yield;
}

// A grain whose velocity change stays under the yield sticks (and slows); a larger change goes through,
// less the yield.
__device__ __forceinline__ float3 yieldGranular(float3 before, float3 after, float yield, float dt) {
    const float3 change = after - before;
    const float amount = length(change);
    if (amount < yield * dt) return atLeast(1.0f - 6.0f * dt, 0.0f) * before;
    return before + ((amount - yield * dt) / (amount + 1e-4f)) * change;
}

// The sand path: wetness first (stored), then the yield test against the velocity before the update.
__device__ __forceinline__ float3 granularVelocity(const G2PParams& p, long long t, long long cell,
                                                   float3 before, float3 after) {
    const bool wetGrip = p.wetness && p.wetSource && p.wetGrip > 0.0f;
    float wetness = 0.0f;
    if (wetGrip) {
        wetness = updateWetness(p, cell, p.wetness[t]);
        p.wetness[t] = wetness;
    }
    return yieldGranular(before, after, granularYield(p, cell, wetGrip, wetness), p.dt);
}

// Ten cells per substep: the fastest a particle may move, which also keeps the collision walk's steps
// (at most 21 per cell size of travel) within half a cell.
__device__ __forceinline__ float speedLimit(float h, float dt) {
    return 10.0f * h / atLeast(dt, 1e-6f);
}

// Velocity damping, then the speed cap.
__device__ __forceinline__ float3 dampAndCap(float3 v, float damping, float h, float dt) {
    return capLength(atLeast(1.0f - dt * damping, 0.0f) * v, speedLimit(h, dt));
}

} // namespace FluidCuda::g2p
