// Per-cell work of the avalanche step: terrain normals, weak-layer failure, fracture spreading, the
// Rusanov shallow-water update with slope drive and Voellmy friction, erosion and deposition, and the
// powder cloud. Every cell reads its clamped 3 x 3 neighbourhood of the grid in `c_av`.
#pragma once

#include "solver/core/constant_tables.h"

namespace FluidCuda {

__device__ __forceinline__ int avIndex(int x, int y) {
    const int cx = min(max(x, 0), c_av.a - 1);
    const int cy = min(max(y, 0), c_av.b - 1);
    return cy * c_av.a + cx;
}

// f bilinearly sampled at the cell-index coordinates (u, v) (cell centres at integers), indices clamped.
__device__ __forceinline__ float avSample(const float* f, float u, float v) {
    const float fu = floorf(u), fv = floorf(v);
    const float tx = u - fu, ty = v - fv;
    // Clamped in float first, so a coordinate far outside (or not finite) converts safely.
    const int x = static_cast<int>(fminf(fmaxf(fu, -1.0f), static_cast<float>(c_av.a)));
    const int y = static_cast<int>(fminf(fmaxf(fv, -1.0f), static_cast<float>(c_av.b)));
    const float low = f[avIndex(x, y)] * (1.0f - tx) + f[avIndex(x + 1, y)] * tx;
    const float high = f[avIndex(x, y + 1)] * (1.0f - tx) + f[avIndex(x + 1, y + 1)] * tx;
    return low * (1.0f - ty) + high * ty;
}

struct TerrainNormal {
    float x, y, z, slope;
};

// Central differences over the clamped neighbours.
__device__ __forceinline__ TerrainNormal terrainNormalAt(const float* terrain, int x, int y) {
    const float gx = (terrain[avIndex(x + 1, y)] - terrain[avIndex(x - 1, y)]) / (2.0f * c_av.c);
    const float gy = (terrain[avIndex(x, y + 1)] - terrain[avIndex(x, y - 1)]) / (2.0f * c_av.c);
    const float grade = sqrtf(gx * gx + gy * gy);
    const float inverse = 1.0f / sqrtf(1.0f + gx * gx + gy * gy);
    return {-gx * inverse, -gy * inverse, inverse, atanf(grade)};
}

// Positive where the slab's driving stress exceeds the weak layer's resistance; -1 without pack.
__device__ __forceinline__ float failureRatio(float pack, float cohesion, float friction, float slope,
                                              float rho, float g) {
    if (pack <= 1e-5f) return -1.0f;
    const float weight = rho * g * pack;
    return 1.0f - (cohesion + friction * weight * cosf(slope)) / (weight * sinf(slope) + 1e-6f);
}

// The largest of the cell's value and its neighbours' less the decay over the distance to them.
__device__ __forceinline__ float spreadFracture(const float* fracture, int x, int y, float decay) {
    const float diagonalDecay = decay * 1.41421354f;
    float value = fracture[avIndex(x, y)];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const float loss = dx != 0 && dy != 0 ? diagonalDecay : decay;
            value = fmaxf(value, fracture[avIndex(x + dx, y + dy)] - loss);
        }
    return value;
}

// A float failure ratio as an integer whose order is the float's, for the integer atomic maximum. The
// transform is its own inverse.
__host__ __device__ __forceinline__ int orderedFailure(int bits) {
    return bits ^ ((bits >> 31) & 0x7FFFFFFF);
}

// The flow state of one cell across a face: depth, momentum normal to the face, momentum along it.
struct FaceState {
    float h, normal, along;
};

// Rusanov flux of the shallow-water equations from L to R.
__device__ __forceinline__ FaceState rusanovFlux(FaceState l, FaceState r, float g) {
    const float ul = l.h > 1e-6f ? l.normal / l.h : 0.0f;
    const float ur = r.h > 1e-6f ? r.normal / r.h : 0.0f;
    const float s = fmaxf(fabsf(ul) + sqrtf(g * fmaxf(l.h, 0.0f)), fabsf(ur) + sqrtf(g * fmaxf(r.h, 0.0f)));
    return {0.5f * (l.normal + r.normal) - 0.5f * s * (r.h - l.h),
            0.5f * (l.normal * ul + 0.5f * g * l.h * l.h + r.normal * ur + 0.5f * g * r.h * r.h) -
                0.5f * s * (r.normal - l.normal),
            0.5f * (l.along * ul + r.along * ur) - 0.5f * s * (r.along - l.along)};
}

// The terrain border is a wall: beyond it lies the cell's mirror image with its normal momentum reversed,
// so no snow crosses it (the mass flux through a border face is exactly 0) and a release zone touching the
// edge piles up against it instead of being fed by, or draining into, cells that do not exist.
__device__ __forceinline__ FaceState wallMirror(FaceState s) {
    return {s.h, -s.normal, s.along};
}

struct FlowFields {
    const float* h;
    const float* hu;
    const float* hv;
};
struct FlowTargets {
    float* h;
    float* hu;
    float* hv;
};
struct FlowTerrain {
    const float* normalX;
    const float* normalY;
    const float* normalZ;
    const float* slope;
};
struct FlowConstants {
    float g, ds, mu, xi, minDepth;
};

__device__ __forceinline__ bool dryBlock(const float* h, int x, int y, float minDepth) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (h[avIndex(x + dx, y + dy)] > minDepth) return false;
    return true;
}

// One substep of cell (x, y): the conservative update from the four face fluxes, then the slope drive and
// the Voellmy friction (dry friction mu cos(slope) plus turbulent friction V^2 / xi) slowing the speed.
// Each interior face's flux is computed from the same two states in the same order by both of its cells,
// so what one cell loses the other gains.
__device__ __forceinline__ void advanceFlowCell(FlowFields in, FlowTargets out, FlowTerrain terrain,
                                                FlowConstants k, int x, int y) {
    const int i = avIndex(x, y);
    const float h = in.h[i], hu = in.hu[i], hv = in.hv[i];
    if (dryBlock(in.h, x, y, k.minDepth)) {
        out.h[i] = h;
        out.hu[i] = 0.0f;
        out.hv[i] = 0.0f;
        return;
    }
    const FaceState alongX{h, hu, hv}, alongY{h, hv, hu};
    const auto xState = [&](int cx) {
        const int j = avIndex(cx, y);
        return FaceState{in.h[j], in.hu[j], in.hv[j]};
    };
    const auto yState = [&](int cy) {
        const int j = avIndex(x, cy);
        return FaceState{in.h[j], in.hv[j], in.hu[j]};
    };
    const FaceState east = rusanovFlux(alongX, x + 1 < c_av.a ? xState(x + 1) : wallMirror(alongX), k.g);
    const FaceState west = rusanovFlux(x > 0 ? xState(x - 1) : wallMirror(alongX), alongX, k.g);
    const FaceState north = rusanovFlux(alongY, y + 1 < c_av.b ? yState(y + 1) : wallMirror(alongY), k.g);
    const FaceState south = rusanovFlux(y > 0 ? yState(y - 1) : wallMirror(alongY), alongY, k.g);
    const float ratio = k.ds / c_av.c;
    float h1 = h - ratio * (east.h - west.h + north.h - south.h);
    float hu1 = hu - ratio * (east.normal - west.normal + north.along - south.along);
    float hv1 = hv - ratio * (east.along - west.along + north.normal - south.normal);
    if (h1 < 0.0f) h1 = hu1 = hv1 = 0.0f;
    if (h1 > k.minDepth) {
        const float nz = terrain.normalZ[i];
        hu1 += k.ds * h1 * k.g * nz * terrain.normalX[i];
        hv1 += k.ds * h1 * k.g * nz * terrain.normalY[i];
        const float speed = sqrtf(hu1 * hu1 + hv1 * hv1) / h1;
        if (speed > 1e-5f) {
            float resistance = k.g * k.mu * cosf(terrain.slope[i]);
            if (k.xi > 0.001f) resistance += k.g * speed * speed / k.xi;
            const float scale = fmaxf(0.0f, speed - resistance * k.ds) / speed;
            hu1 *= scale;
            hv1 *= scale;
        }
    }
    out.h[i] = h1;
    out.hu[i] = hu1;
    out.hv[i] = hv1;
}

struct ErosionConstants {
    float ds, minDepth, rate, depositionRate, depositionSpeed, tanNoErosion;
};

// Steep fast flow takes pack up; slow flow lays it down. Snow only moves between flow and pack.
__device__ __forceinline__ void erodeCell(float& h, float& hu, float& hv, float& pack, float slope,
                                          ErosionConstants k) {
    if (!(h > k.minDepth)) return;
    const float speed = sqrtf(hu * hu + hv * hv) / h;
    const float excess = tanf(slope) - k.tanNoErosion;
    const float erosion =
        k.rate > 1e-6f && pack > 1e-6f && excess > 0.0f ? excess * speed * k.rate * pack : 0.0f;
    const float deposition =
        k.depositionSpeed > 1e-4f && k.depositionRate > 1e-6f && speed < k.depositionSpeed
            ? h * k.depositionRate * (1.0f - speed / k.depositionSpeed)
            : 0.0f;
    const float taken = fminf(erosion * k.ds, pack);
    const float laid = fminf(deposition * k.ds, h);
    float delta = taken - laid;
    float h1 = h + delta;
    if (h1 < 0.0f) {
        delta = -h;
        h1 = 0.0f;
    }
    pack -= delta;
    if (h > k.minDepth && h1 > k.minDepth) {
        hu *= h / h1;
        hv *= h / h1;
    } else {
        hu = hv = 0.0f;
    }
    h = h1;
}

struct PowderConstants {
    float ds, minDepth, fromSpeed, fromImpact, settling;
};

// The cloud grows with the flow's speed and its square, drifts with the flow half-way (semi-Lagrangian)
// and settles.
__device__ __forceinline__ float powderCell(const float* powder, FlowFields flow, PowderConstants k, int x,
                                            int y) {
    const int i = avIndex(x, y);
    float p = powder[i];
    const float h = flow.h[i];
    if (h > k.minDepth) {
        const float u = flow.hu[i] / h, v = flow.hv[i] / h;
        const float speed = sqrtf(u * u + v * v);
        p += (h * k.fromSpeed * speed + h * k.fromImpact * speed * speed) * k.ds;
        if (speed > 1e-4f) {
            const float back = k.ds / c_av.c;
            p = 0.5f * p + 0.5f * avSample(powder, x - u * back, y - v * back);
        }
    }
    p -= p * k.settling * k.ds;
    return fmaxf(p, 0.0f);
}

} // namespace FluidCuda
