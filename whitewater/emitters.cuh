// The two smaller emitters: foam sprinkled onto the moving open surface, and embers thrown out of hot
// liquid. Each birth is planned from the particle alone and handed its slot in particle order.
#pragma once

#include "whitewater/emission.cuh"

namespace FluidCuda::whitewater {

// One birth or none, its position and velocity already known.
struct SingleBirthPlan {
    bool chosen = false;
    float3 p, v;
    __device__ __forceinline__ int births() const { return chosen ? 1 : 0; }
};

__device__ __forceinline__ SingleBirthPlan planSurfaceFoam(const EmitParams& e, long long i) {
    SingleBirthPlan plan;
    const WWGrid& w = e.grid;
    const GridP& g = w.g;
    const float4 p4 = e.positions[i];
    const float3 p = make_float3(p4.x, p4.y, p4.z);
    const int3 c = clampedCellCoordsOf(g, p);
    if (c.z + 1 >= g.nz || solidAt(w, cellIndex(g, c.x, c.y, c.z))) return plan;
    const long long above = cellIndex(g, c.x, c.y, c.z + 1);
    if (w.cellCount[above] != 0 || solidAt(w, above)) return plan;
    const float3 U = gridVelocityAt(w, p);
    const float flow = sqrtf(U.x * U.x + U.y * U.y + U.z * U.z);
    if (flow < 0.25f * e.spraySpeed) return plan;
    const std::uint32_t s = (static_cast<std::uint32_t>(i) * kSeedStride) ^ e.seed ^ 0x51ED270Bu;
    if (hashRandom(s) > e.dt * e.seedRate * 0.125f * viscousCalm(e.viscosity, flow, g.h)) return plan;
    const float h = g.h;
    plan.chosen = true;
    plan.p = make_float3(p.x + h * (hashRandom(s + 5u) - 0.5f) * 0.6f,
                         p.y + h * (hashRandom(s + 11u) - 0.5f) * 0.6f,
                         p.z + h * (hashRandom(s + 37u) - 0.5f) * 0.15f - 0.02f * h);
    plan.v = make_float3(U.x, U.y, 0.0f);
    return plan;
}

__device__ __forceinline__ SingleBirthPlan planEmber(const EmitParams& e, long long i) {
    SingleBirthPlan plan;
    const WWGrid& w = e.grid;
    const GridP& g = w.g;
    const float4 p4 = e.positions[i], v4 = e.velocities[i];
    const float T = p4.w;
    if (T < e.fireThreshold) return plan;
    const float3 p = make_float3(p4.x, p4.y, p4.z);
    const int3 c = clampedCellCoordsOf(g, p);
    if (c.z + 1 < g.nz && countAt(w, c.x, c.y, c.z + 1) != 0) return plan;
    const std::uint32_t s = e.seed ^ (static_cast<std::uint32_t>(i) * kSeedStride);
    if (hashRandom(s) > e.emissionRate * e.dt * (T - e.fireThreshold) / (1.0f - e.fireThreshold + 0.01f))
        return plan;
    const float m = sqrtf(v4.x * v4.x + v4.y * v4.y + v4.z * v4.z) + 0.1f;
    plan.chosen = true;
    plan.v = make_float3((hashRandom(s + 11u) - 0.5f) * m * 0.4f, (hashRandom(s + 23u) - 0.5f) * m * 0.4f,
                         hashRandom(s + 37u) * m * 0.6f + 5.0f);
    const float back = hashRandom(s + 97u) * e.dt;
    plan.p = make_float3(p.x - plan.v.x * back, p.y - plan.v.y * back, p.z - plan.v.z * back);
    return plan;
}

} // namespace FluidCuda::whitewater
