// The two smaller emitters: foam sprinkled onto the moving open surface, and embers thrown out of hot
// liquid.
#pragma once

#include "whitewater/emission.cuh"

namespace FluidCuda::whitewater {

__device__ __forceinline__ void seedSurfaceFoam(const EmitParams& e, long long i) {
    const WWGrid& w = e.grid;
    const GridP& g = w.g;
    const float4 p4 = e.positions[i];
    const float3 p = make_float3(p4.x, p4.y, p4.z);
    const int3 c = clampedCellCoordsOf(g, p);
    if (c.z + 1 >= g.nz || solidAt(w, cellIndex(g, c.x, c.y, c.z))) return;
    const long long above = cellIndex(g, c.x, c.y, c.z + 1);
    if (w.cellCount[above] != 0 || solidAt(w, above)) return;
    const float3 U = gridVelocityAt(w, p);
    const float flow = sqrtf(U.x * U.x + U.y * U.y + U.z * U.z);
    if (flow < 0.25f * e.spraySpeed) return;
    const std::uint32_t s = (static_cast<std::uint32_t>(i) * kSeedStride) ^ e.seed ^ 0x51ED270Bu;
    if (hashRandom(s) > e.dt * e.seedRate * 0.125f * viscousCalm(e.viscosity, flow, g.h)) return;
    const float h = g.h;
    giveBirth(e.pool,
              make_float3(p.x + h * (hashRandom(s + 5u) - 0.5f) * 0.6f,
                          p.y + h * (hashRandom(s + 11u) - 0.5f) * 0.6f,
                          p.z + h * (hashRandom(s + 37u) - 0.5f) * 0.15f - 0.02f * h),
              make_float3(U.x, U.y, 0.0f), 0);
}

__device__ __forceinline__ void emitEmber(const EmitParams& e, long long i) {
    const WWGrid& w = e.grid;
    const GridP& g = w.g;
    const float4 p4 = e.positions[i], v4 = e.velocities[i];
    const float T = p4.w;
    if (T < e.fireThreshold) return;
    const float3 p = make_float3(p4.x, p4.y, p4.z);
    const int3 c = clampedCellCoordsOf(g, p);
    if (c.z + 1 < g.nz && countAt(w, c.x, c.y, c.z + 1) != 0) return;
    const std::uint32_t s = e.seed ^ (static_cast<std::uint32_t>(i) * kSeedStride);
    if (hashRandom(s) > e.emissionRate * e.dt * (T - e.fireThreshold) / (1.0f - e.fireThreshold + 0.01f))
        return;
    if (atomicAdd(e.eventCounter, 1) >= e.budget) return;
    const float m = sqrtf(v4.x * v4.x + v4.y * v4.y + v4.z * v4.z) + 0.1f;
    const float3 vel =
        make_float3((hashRandom(s + 11u) - 0.5f) * m * 0.4f, (hashRandom(s + 23u) - 0.5f) * m * 0.4f,
                    hashRandom(s + 37u) * m * 0.6f + 5.0f);
    const float back = hashRandom(s + 97u) * e.dt;
    giveBirth(e.pool, make_float3(p.x - vel.x * back, p.y - vel.y * back, p.z - vel.z * back), vel, 3);
}

} // namespace FluidCuda::whitewater
