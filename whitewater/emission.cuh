// The per-particle work of kWWEmit: how fast, churned, compressed and crest-like the neighbourhood of a
// liquid particle is decides its chance, and a chosen particle gives birth to foam, mist and spray.
#pragma once

#include "solver/core/constant_tables.h"
#include "solver/core/solver_state.h"
#include "whitewater/emission_params.h"
#include "whitewater/ordered_births.cuh"
#include "whitewater/whitewater_grid.cuh"

namespace FluidCuda::whitewater {

constexpr float kTwoPi = 6.28318530718f;

struct Neighbourhood {
    int3 cell;
    bool airAbove, nearSolid, nearBorder;
};

__device__ __forceinline__ Neighbourhood neighbourhoodOf(const WWGrid& w, float3 p) {
    const GridP& g = w.g;
    Neighbourhood n;
    n.cell = clampedCellCoordsOf(g, p);
    const int3 c = n.cell;
    n.airAbove = airAbove(w, c);
    const int3 around[5] = {
        make_int3(c.x > 0 ? c.x - 1 : 0, c.y, c.z), make_int3(c.x + 1 < g.nx ? c.x + 1 : g.nx - 1, c.y, c.z),
        make_int3(c.x, c.y > 0 ? c.y - 1 : 0, c.z), make_int3(c.x, c.y + 1 < g.ny ? c.y + 1 : g.ny - 1, c.z),
        make_int3(c.x, c.y, c.z + 1 < g.nz ? c.z + 1 : g.nz - 1)};
    n.nearSolid = false;
    for (const int3& a : around)
        n.nearSolid = n.nearSolid || solidAt(w, cellIndex(g, a.x, a.y, a.z));
    n.nearBorder = c.x < 2 || c.x >= g.nx - 2 || c.y < 2 || c.y >= g.ny - 2;
    return n;
}

// Compression of the flow at p: the negative divergence over half a cell each way, scaled to [0, 2].
__device__ __forceinline__ float compressionAt(const WWGrid& w, float3 p, float dtk) {
    const float half = 0.5f * w.g.h;
    const float div = sampleFace(w.faceU, w.g, 0, make_float3(p.x + half, p.y, p.z)) -
                      sampleFace(w.faceU, w.g, 0, make_float3(p.x - half, p.y, p.z)) +
                      sampleFace(w.faceV, w.g, 1, make_float3(p.x, p.y + half, p.z)) -
                      sampleFace(w.faceV, w.g, 1, make_float3(p.x, p.y - half, p.z)) +
                      sampleFace(w.faceW, w.g, 2, make_float3(p.x, p.y, p.z + half)) -
                      sampleFace(w.faceW, w.g, 2, make_float3(p.x, p.y, p.z - half));
    return fminf(2.0f, fmaxf(0.0f, -div) / (0.15f * w.g.h / dtk + 2.0f));
}

// An air cell (empty, not solid) in the six cells above c.
__device__ __forceinline__ bool airInColumnAbove(const WWGrid& w, int3 c) {
    const int top = min(c.z + 6, w.g.nz - 1);
    for (int k = c.z + 1; k <= top; ++k) {
        const long long cell = cellIndex(w.g, c.x, c.y, k);
        if (w.cellCount[cell] == 0 && !solidAt(w, cell)) return true;
    }
    return false;
}

// 0.15 x speed plus the size of the flow's one-cell forward differences.
__device__ __forceinline__ float flowEnergy(const WWGrid& w, float3 p, float3 U, float speed) {
    const float h = w.g.h;
    const float3 px = make_float3(p.x + h, p.y, p.z), py = make_float3(p.x, p.y + h, p.z),
                 pz = make_float3(p.x, p.y, p.z + h);
    const float dudx = sampleFace(w.faceU, w.g, 0, px) - U.x, dvdy = sampleFace(w.faceV, w.g, 1, py) - U.y,
                dwdz = sampleFace(w.faceW, w.g, 2, pz) - U.z, dudy = sampleFace(w.faceU, w.g, 0, py) - U.x,
                dvdz = sampleFace(w.faceV, w.g, 1, pz) - U.y, dwdx = sampleFace(w.faceW, w.g, 2, px) - U.z;
    return 0.15f * speed +
           sqrtf(dudx * dudx + dvdy * dvdy + dwdz * dwdz + dudy * dudy + dvdz * dvdz + dwdx * dwdx);
}

// How strongly the particle runs into a density front (a wave's leading edge), 0..2.
__device__ __forceinline__ float waveEdgeAt(const WWGrid& w, int3 c, float3 v, float speed) {
    const GridP& g = w.g;
    if (!w.density || c.x < 1 || c.x > g.nx - 2 || c.y < 1 || c.y > g.ny - 2 || c.z < 1 || c.z > g.nz - 2)
        return 0.0f;
    auto d = [&](int i, int j, int k) { return w.density[cellIndex(g, i, j, k)]; };
    const float3 grad = make_float3(0.5f * (d(c.x + 1, c.y, c.z) - d(c.x - 1, c.y, c.z)),
                                    0.5f * (d(c.x, c.y + 1, c.z) - d(c.x, c.y - 1, c.z)),
                                    0.5f * (d(c.x, c.y, c.z + 1) - d(c.x, c.y, c.z - 1)));
    const float G = sqrtf(grad.x * grad.x + grad.y * grad.y + grad.z * grad.z) + 1e-4f;
    const float lap = d(c.x + 1, c.y, c.z) + d(c.x - 1, c.y, c.z) + d(c.x, c.y + 1, c.z) +
                      d(c.x, c.y - 1, c.z) + d(c.x, c.y, c.z + 1) + d(c.x, c.y, c.z - 1) -
                      6.0f * d(c.x, c.y, c.z);
    const float a =
        speed > 1e-4f ? fmaxf(0.0f, -(v.x * grad.x + v.y * grad.y + v.z * grad.z) / (speed * G)) : 0.0f;
    return fminf(2.0f, fabsf(lap) / G * a);
}

// Whitewater comes from turbulent breaking, which viscosity damps: births scale with the cell Reynolds
// number Re = speed h / D as Re / (1 + Re). The viscosity sweeps diffuse by D = viscosity h^2 / 6 (a sweep
// of weight viscosity dt towards the six-neighbour mean), so water (viscosity 0) keeps every birth, a beer
// of 2 nearly all, and a honey-thick liquid few.
__device__ __forceinline__ float viscousCalm(float viscosity, float speed, float h) {
    if (!(viscosity > 0.0f)) return 1.0f;
    const float reynolds = 6.0f * speed / (viscosity * fmaxf(h, 1e-6f));
    return reynolds / (1.0f + reynolds);
}

// Two foam particles spread along the flow around the emitting particle.
__device__ __forceinline__ bool bornFoam(const EmitParams& e, Births& births, float3 p, float3 v, float3 U,
                                         float speed, std::uint32_t s0) {
    const float h = e.grid.g.h;
    const float hl = sqrtf(v.x * v.x + v.y * v.y) + 1e-4f;
    const float2 d = horizontalDirection(U, 0.001f, make_float2(v.x / hl, v.y / hl));
    for (std::uint32_t n = 0; n < 2; ++n) {
        const std::uint32_t s = n * 0xC2B2AE3Du + s0 + 40503u;
        const float R = 2.17279196f * h;
        const float along = (hashRandom(s + 5u) - 0.5f) * 2.0f * R * 2.2f;
        const float across = (hashRandom(s + 11u) - 0.5f) * R * 0.25f;
        const float3 vel = make_float3(U.x + speed * (hashRandom(s + 51u) - 0.5f) * e.foamSpawnSpread,
                                       U.y + speed * (hashRandom(s + 67u) - 0.5f) * e.foamSpawnSpread, 0.0f);
        const float m = hashRandom(s + 97u) * e.dt;
        const float3 pos = make_float3(p.x + along * d.x - across * d.y - vel.x * m,
                                       p.y + along * d.y + across * d.x - vel.y * m,
                                       p.z + (hashRandom(s + 37u) - 0.5f) * 0.15f * h - 0.02f * h - v.z * m);
        if (!giveBirth(births, pos, vel, 0)) return false;
    }
    return true;
}

__device__ __forceinline__ bool bornMist(const EmitParams& e, Births& births, float3 p, float3 v, float speed,
                                         std::uint32_t s0) {
    const float h = e.grid.g.h;
    const float Q = fminf(10.0f, sqrtf(fmaxf(1.0f, static_cast<float>(e.mistSpawn))));
    for (int n = 0; n < e.mistSpawn; ++n) {
        const std::uint32_t s = static_cast<std::uint32_t>(n) * 0x5F356495u + s0 + 77003u;
        const float r = sqrtf(hashRandom(s + 23u)) * h * (0.45f + 0.55f * Q);
        const float angle = kTwoPi * hashRandom(s + 11u);
        const float m = 0.35f * speed * (1.0f + 0.25f * Q);
        const float g = 0.3f + 0.7f * hashRandom(s + 29u);
        const float3 vel = make_float3(0.6f * v.x * g + (hashRandom(s + 51u) - 0.5f) * m,
                                       0.6f * v.y * g + (hashRandom(s + 67u) - 0.5f) * m,
                                       hashRandom(s + 83u) * m + 0.4f * fabsf(v.z) * g);
        const float back = hashRandom(s + 97u) * e.dt;
        const float3 pos =
            make_float3(p.x + r * cosf(angle) - vel.x * back, p.y + r * sinf(angle) - vel.y * back,
                        p.z + 0.8f * h * hashRandom(s + 37u) + 0.15f * h - vel.z * back);
        if (!giveBirth(births, pos, vel, 5)) return false;
    }
    return true;
}

// Droplets of one spray event: splashSpawn + 1, at most 51.
__device__ __forceinline__ int sprayDroplets(const EmitParams& e) {
    return min(max(e.splashSpawn, 0) + 1, 51);
}

__device__ __forceinline__ void bornSpray(const EmitParams& e, Births& births, float3 p, float3 v,
                                          float speed, std::uint32_t s0) {
    const float h = e.grid.g.h;
    const int N = sprayDroplets(e);
    const float Q = fminf(10.0f, sqrtf(static_cast<float>(N)));
    const float R = h * (0.35f + 0.3f * Q);
    for (int n = 0; n < N; ++n) {
        const std::uint32_t s = static_cast<std::uint32_t>(n) * kSeedStrideAlt + s0;
        const float c = 2.0f * hashRandom(s + 23u) - 1.0f;
        const float angle = kTwoPi * hashRandom(s + 11u);
        const float r = R * cbrtf(hashRandom(s + 37u));
        const float ring = r * sqrtf(fmaxf(0.0f, 1.0f - c * c));
        const float g = n == 0 ? 1.0f : 0.45f + 0.85f * hashRandom(s + 29u);
        const float a = n == 0 ? 0.2f : 0.45f * fminf(2.5f, 1.0f + 0.2f * Q);
        const float3 vel =
            make_float3(v.x * g + speed * a * (hashRandom(s + 51u) - 0.5f),
                        v.y * g + speed * a * (hashRandom(s + 67u) - 0.5f),
                        v.z * g + speed * a * (hashRandom(s + 83u) - 0.5f) + (n > 0 ? 0.1f * speed : 0.0f));
        const float back = hashRandom(s + 97u) * e.dt;
        const float3 pos =
            make_float3(p.x + ring * cosf(angle) - vel.x * back, p.y + ring * sinf(angle) - vel.y * back,
                        p.z + r * c + 0.15f * h - vel.z * back);
        if (!giveBirth(births, pos, vel, 1)) return;
    }
}

// What kWWEmit does with one liquid particle: whether it emits and the births of each kind it gives.
struct EmissionPlan {
    bool chosen = false;
    int foam = 0, mist = 0, spray = 0;
    float3 p, v, U;
    float speed = 0.0f;
    std::uint32_t s0 = 0;
    __device__ __forceinline__ int births() const { return foam + mist + spray; }
};

// Fixed-point scale of the foam map deposits: integer sums are the same in any order.
constexpr double kFoamDepositScale = 4294967296.0;

__device__ __forceinline__ EmissionPlan planWhitewater(const EmitParams& e, long long i, bool firstLook) {
    EmissionPlan plan;
    const WWGrid& w = e.grid;
    const GridP& g = w.g;
    const float4 p4 = e.positions[i], v4 = e.velocities[i];
    const float3 p = make_float3(p4.x, p4.y, p4.z), v = make_float3(v4.x, v4.y, v4.z);
    const float speed = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    const float S = e.spraySpeed;
    const float dtk = e.dt > 1e-5f ? e.dt : 0.0333f;
    const Neighbourhood nb = neighbourhoodOf(w, p);
    if (speed <= 0.02f * S || nb.cell.z < 2) return plan;
    const float cv = compressionAt(w, p, dtk);
    const bool deep = e.deepBubbles && cv > 1.4f && speed > 0.25f * g.h / dtk + 0.5f &&
                      (nb.airAbove || airInColumnAbove(w, nb.cell));
    const float rho = densityAt(w.density, g, p);
    const bool carb = e.carbonation > 1e-4f && !nb.airAbove && rho > 5.0f && (nb.nearBorder || nb.nearSolid);
    if (!nb.airAbove && rho >= 6.8f && !nb.nearBorder && !nb.nearSolid && !deep && !carb) return plan;

    const float3 U = gridVelocityAt(w, p);
    const float E = flowEnergy(w, p, U, speed);
    if (firstLook) atomicMax(e.sprayCounter, static_cast<std::int32_t>(fminf(E * 1024.0f, 2.0e9f)));
    const float energy = fminf(fmaxf((E - S) / (fmaxf(S, 4.0f) + 8.0f), 0.0f), 2.0f);
    const float3 slip = make_float3(v.x - U.x, v.y - U.y, v.z - U.z);
    const float churn =
        fminf(2.0f, sqrtf(slip.x * slip.x + slip.y * slip.y + slip.z * slip.z) / (0.3f * g.h / dtk + 4.0f));
    float borderDamping = 1.0f;
    if (nb.nearBorder && !nb.nearSolid) {
        if (!nb.airAbove && energy <= 0.2f) return plan;
        borderDamping = 0.35f;
    }
    const float edge = e.emitWaveEdgeWeight > 1e-4f && nb.airAbove ? waveEdgeAt(w, nb.cell, v, speed) : 0.0f;

    float pattern = 1.0f;
    long long mapCell = -1;
    if (e.foamMap) {
        const int2 m = foamMapCell(g, p, kFoamMapSide, 0, kFoamMapSide - 1);
        mapCell = static_cast<long long>(m.y) * kFoamMapSide + m.x;
    }
    if (nb.airAbove) {
        if (e.foamMap)
            pattern = 0.3f + 1.3f * fminf(1.5f, e.foamMap[mapCell]);
        else if (e.foamStreakSpacing > 0.001f)
            pattern = streakValue(p, horizontalDirection(U, 1e-4f, make_float2(1.0f, 0.0f)),
                                  e.foamStreakSpacing, e.foamStreakLength);
    }
    float P = (energy * e.emitSpeedWeight + churn * e.emitChurnWeight + cv * e.emitConvergeWeight +
               edge * e.emitWaveEdgeWeight) *
              e.emissionRate * e.dt * 30.0f;
    if (!nb.airAbove && nb.nearSolid) P *= 0.7f;
    P *= pattern * borderDamping;
    // Deposits land in the map once the emission is done: every particle reads the map as the step found it.
    if (firstLook && energy > 0.05f && mapCell >= 0 && e.foamMapDeposits)
        atomicAdd(&e.foamMapDeposits[mapCell],
                  static_cast<unsigned long long>(static_cast<double>((energy + edge) * 0.03f) *
                                                  kFoamDepositScale));
    if (!nb.nearSolid && !deep) {
        const float bell = (rho - 3.5f) / 2.4f;
        P *= 0.15f + 0.85f * expf(-bell * bell);
    }
    P = fminf(0.9f, P) * viscousCalm(e.viscosity, speed, g.h);
    if (carb) P += e.dt * e.carbonation * 30.0f;
    if (P < 0.002f) return plan;
    if (e.live >= 1)
        P = fminf(P * (1.0f + 0.06f * static_cast<float>(max(0, e.foamSpawn))),
                  static_cast<float>(e.budget) / static_cast<float>(e.live));
    const std::uint32_t s0 = (static_cast<std::uint32_t>(i) * kSeedStride) ^ e.seed;
    if (hashRandom(s0) > P) return plan;

    plan.chosen = true;
    plan.p = p;
    plan.v = v;
    plan.U = U;
    plan.speed = speed;
    plan.s0 = s0;
    plan.foam = e.foamOn && nb.airAbove ? 2 : 0;
    plan.mist =
        e.mistOn && e.mistSpawn > 0 && (nb.airAbove || nb.nearBorder || nb.nearSolid) && energy > 0.12f
            ? e.mistSpawn
            : 0;
    float q = fminf(1.0f, 0.6f * ((nb.nearBorder || nb.nearSolid) ? 1.0f : 0.0f) + 0.75f * cv +
                              0.4f * (deep ? 1.0f : 0.0f));
    if (q < 0.02f) q = 0.0f;
    const bool spray =
        q > 0.0f && e.splashOn &&
        hashRandom((static_cast<std::uint32_t>(i) * kSeedStrideAlt) ^ e.seed ^ 0x5BF03635u) <= q;
    plan.spray = spray ? sprayDroplets(e) : 0;
    return plan;
}

// Foam, then mist, then spray; a birth that finds no slot ends the particle's births.
__device__ __forceinline__ void bearWhitewater(const EmitParams& e, const EmissionPlan& plan,
                                               Births& births) {
    if (plan.foam > 0 && !bornFoam(e, births, plan.p, plan.v, plan.U, plan.speed, plan.s0)) return;
    if (plan.mist > 0 && !bornMist(e, births, plan.p, plan.v, plan.speed, plan.s0)) return;
    if (plan.spray > 0) bornSpray(e, births, plan.p, plan.v, plan.speed, plan.s0);
}

} // namespace FluidCuda::whitewater
