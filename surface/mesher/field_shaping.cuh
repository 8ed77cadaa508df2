// Per-node work of the mesher's field shaping: implicit surface, snow layer, edge-preserving blur,
// mean-curvature flow, micro-detail value noise and the per-node attribute.
#pragma once

#include "solver/core/cell_sampling.cuh"
#include "surface/mesher/mesher_lattice.h"
#include "surface/mesher/mesher_views.h"
#include "surface/mesher/vector_math.cuh"

// 1 + (R - |x - mean|) / R over the weighted mean particle position; -2 where no particle reaches.
__device__ __forceinline__ float implicitSurfaceValue(float weight, float3 sum, float3 node, float radius) {
    if (weight < 1e-8f) return -2.0f;
    const float3 offset = sub3(node, scale3(sum, 1.0f / weight));
    return 1.0f + (radius - sqrtf(dot3(offset, offset))) / radius;
}

// The field raised to the snow layer: iso level at its top, rising over `softness` into it, clamped to
// iso +- 2; with closed walls the layer is also closed towards the terrain below.
__device__ __forceinline__ float snowLayerValue(float field, float3 node, const SnowLayer& snow, float iso,
                                                float softness, bool closedWalls) {
    const float u = (node.x - snow.ox) / snow.cellSize - 0.5f;
    const float v = (node.y - snow.oy) / snow.cellSize - 0.5f;
    const float ground = sampleBilinear(snow.terrain, snow.a, snow.b, u, v);
    const float pack = snow.pack ? fmaxf(sampleBilinear(snow.pack, snow.a, snow.b, u, v), 0.0f) : 0.0f;
    const float flow =
        snow.flowDepth ? fmaxf(sampleBilinear(snow.flowDepth, snow.a, snow.b, u, v), 0.0f) : 0.0f;
    const float depth = pack + flow;
    if (depth < 0.000001f) return field;
    float inside = ground + depth - node.z;
    if (closedWalls) inside = fminf(inside, node.z - ground);
    const float value = fminf(fmaxf(iso + inside / fmaxf(softness, 0.000001f), iso - 2.0f), iso + 2.0f);
    return fmaxf(field, value);
}

// The attribute of a node no particle's kernel reaches, until a neighbour's is carried to it.
constexpr float kUnknownAttribute = -3.0e38f;

__device__ __forceinline__ bool knownAttribute(float value) {
    return value > 0.5f * kUnknownAttribute;
}

// A node's attribute, or for an unknown node the mean of its known face neighbours' (still unknown when
// none is known; 0 on the last layer).
__device__ __forceinline__ float extendedAttributeValue(const float* attribute, const GridP& nodes, int i,
                                                        int j, int k, bool last) {
    const long long c = nodeIndex(nodes, i, j, k);
    if (knownAttribute(attribute[c])) return attribute[c];
    const long long sy = nodes.nx, sz = static_cast<long long>(nodes.nx) * nodes.ny;
    float sum = 0.0f;
    int known = 0;
    const auto add = [&](bool inside, long long neighbour) {
        if (inside && knownAttribute(attribute[neighbour])) {
            sum += attribute[neighbour];
            ++known;
        }
    };
    add(i > 0, c - 1);
    add(i < nodes.nx - 1, c + 1);
    add(j > 0, c - sy);
    add(j < nodes.ny - 1, c + sy);
    add(k > 0, c - sz);
    add(k < nodes.nz - 1, c + sz);
    if (known > 0) return sum / static_cast<float>(known);
    return last ? 0.0f : kUnknownAttribute;
}

// One blur step of a node of value v: centre weight 2, each face neighbour weighted by
// 1 / (1 + rangeK dv^2) (1 when rangeK is 0), the node moved `weight` of the way to the weighted mean.
// Neighbours are added in the order -x, +x, -y, +y, -z, +z, so every lattice blurs alike to the bit.
struct BlurStep {
    float centre, rangeK, sum, total;

    __device__ __forceinline__ BlurStep(float v, float k)
        : centre(v), rangeK(k), sum(2.0f * v), total(2.0f) {}

    __device__ __forceinline__ void add(float value) { addIf(value, true); }

    // A neighbour that may be absent adds +0 to both sums: the same sums, with no branch for a loop over
    // a row's nodes to keep out of its vector lanes.
    __device__ __forceinline__ void addIf(float value, bool present) {
        const float difference = value - centre;
        const float w = rangeK > 0.0f ? 1.0f / (1.0f + rangeK * difference * difference) : 1.0f;
        sum += keptOrZero(w * value, present);
        total += keptOrZero(w, present);
    }

    __device__ __forceinline__ float result(float weight) const {
        return centre + weight * (sum / total - centre);
    }
};

// The rows around one row of the dense lattice that its blur step reads: an absent neighbour row (beyond
// the lattice) reads as the row itself and is left out.
struct BlurRows {
    const float* centre;
    const float* down;  // -y
    const float* up;    // +y
    const float* below; // -z
    const float* above; // +z
    bool hasDown, hasUp, hasBelow, hasAbove;
};

__device__ __forceinline__ float blurredRowNode(const BlurRows& rows, int i, int left, int right,
                                                bool hasLeft, bool hasRight, float rangeK, float weight) {
    BlurStep step(rows.centre[i], rangeK);
    step.addIf(rows.centre[left], hasLeft);
    step.addIf(rows.centre[right], hasRight);
    step.addIf(rows.down[i], rows.hasDown);
    step.addIf(rows.up[i], rows.hasUp);
    step.addIf(rows.below[i], rows.hasBelow);
    step.addIf(rows.above[i], rows.hasAbove);
    return step.result(weight);
}

// The rows around row (j, k) of the dense lattice.
__device__ __forceinline__ BlurRows blurRows(const float* in, const GridP& nodes, int j, int k) {
    const long long row = nodeIndex(nodes, 0, j, k);
    const long long strideY = nodes.nx, strideZ = static_cast<long long>(nodes.nx) * nodes.ny;
    const bool hasDown = j > 0, hasUp = j<nodes.ny - 1, hasBelow = k> 0, hasAbove = k < nodes.nz - 1;
    return BlurRows{in + row,
                    in + row - (hasDown ? strideY : 0),
                    in + row + (hasUp ? strideY : 0),
                    in + row - (hasBelow ? strideZ : 0),
                    in + row + (hasAbove ? strideZ : 0),
                    hasDown,
                    hasUp,
                    hasBelow,
                    hasAbove};
}

// One blur step of node (i, j, k) of the dense lattice; neighbours outside the lattice are left out.
__device__ __forceinline__ float blurredNode(const float* in, const GridP& nodes, int i, int j, int k,
                                             float rangeK, float weight) {
    const int last = nodes.nx - 1;
    return blurredRowNode(blurRows(in, nodes, j, k), i, i > 0 ? i - 1 : i, i < last ? i + 1 : i, i > 0,
                          i < last, rangeK, weight);
}

// One blur step of row (j, k) of the dense lattice into out, node by node as blurredNode. The row's first
// and last nodes are taken apart, so the loop between them reads its x neighbours at fixed offsets and runs
// in vector lanes.
__device__ __forceinline__ void blurRow(const float* __restrict__ in, float* __restrict__ out,
                                        const GridP& nodes, int j, int k, float rangeK, float weight) {
    const BlurRows rows = blurRows(in, nodes, j, k);
    float* __restrict__ target = out + nodeIndex(nodes, 0, j, k);
    const int last = nodes.nx - 1;
    target[0] = blurredRowNode(rows, 0, 0, last > 0 ? 1 : 0, false, last > 0, rangeK, weight);
    for (int i = 1; i < last; ++i)
        target[i] = blurredRowNode(rows, i, i - 1, i + 1, true, true, rangeK, weight);
    if (last > 0) target[last] = blurredRowNode(rows, last, last - 1, last, true, false, rangeK, weight);
}

// One explicit step of mean-curvature flow; border nodes and flat nodes keep their value.
__device__ __forceinline__ float curvatureFlowValue(const float* f, const GridP& nodes, int i, int j, int k,
                                                    float step) {
    const long long c = nodeIndex(nodes, i, j, k);
    if (i == 0 || j == 0 || k == 0 || i == nodes.nx - 1 || j == nodes.ny - 1 || k == nodes.nz - 1)
        return f[c];
    const long long sx = 1, sy = nodes.nx, sz = static_cast<long long>(nodes.nx) * nodes.ny;
    const float fx = 0.5f * (f[c + sx] - f[c - sx]);
    const float fy = 0.5f * (f[c + sy] - f[c - sy]);
    const float fz = 0.5f * (f[c + sz] - f[c - sz]);
    const float gradient2 = fx * fx + fy * fy + fz * fz;
    if (gradient2 < 1e-12f) return f[c];
    const float fxx = f[c + sx] + f[c - sx] - 2.0f * f[c];
    const float fyy = f[c + sy] + f[c - sy] - 2.0f * f[c];
    const float fzz = f[c + sz] + f[c - sz] - 2.0f * f[c];
    const auto mixed = [&](long long a, long long b) {
        return 0.25f * (f[c + a + b] - f[c + a - b] - f[c - a + b] + f[c - a - b]);
    };
    const float fxy = mixed(sx, sy), fxz = mixed(sx, sz), fyz = mixed(sy, sz);
    const float numerator = (fy * fy + fz * fz) * fxx + (fx * fx + fz * fz) * fyy +
                            (fx * fx + fy * fy) * fzz - 2.0f * fx * fy * fxy - 2.0f * fx * fz * fxz -
                            2.0f * fy * fz * fyz;
    return f[c] + (step / 6.0f) * numerator / gradient2;
}

// Hash value in [0, 1) of an integer lattice corner (32-bit unsigned arithmetic throughout).
__device__ __forceinline__ float latticeCornerValue(int x, int y, int z) {
    unsigned int h = (static_cast<unsigned int>(x) * 73856093u) ^ (static_cast<unsigned int>(y) * 19349663u) ^
                     (static_cast<unsigned int>(z) * 83492791u);
    h ^= h >> 17;
    h *= 0xED5AD4BBu;
    h ^= h >> 11;
    h *= 0xAC4C1B51u;
    h ^= h >> 15;
    h *= 0x31848BABu;
    return static_cast<float>((h & 0xFFFFFFu) ^ (h >> 14)) * (1.0f / 16777216.0f);
}

// Value noise: the eight corner values around p blended with 3t^2 - 2t^3 per axis.
__device__ __forceinline__ float valueNoise(float x, float y, float z) {
    const float fx = floorf(x), fy = floorf(y), fz = floorf(z);
    const int ix = __float2int_rd(fx), iy = __float2int_rd(fy), iz = __float2int_rd(fz);
    const float tx = x - fx, ty = y - fy, tz = z - fz;
    const float wx = tx * tx * (3.0f - 2.0f * tx);
    const float wy = ty * ty * (3.0f - 2.0f * ty);
    const float wz = tz * tz * (3.0f - 2.0f * tz);
    const auto row = [&](int dy, int dz) {
        const float a = latticeCornerValue(ix, iy + dy, iz + dz);
        return a + (latticeCornerValue(ix + 1, iy + dy, iz + dz) - a) * wx;
    };
    const float lower = row(0, 0) + (row(1, 0) - row(0, 0)) * wy;
    const float upper = row(0, 1) + (row(1, 1) - row(0, 1)) * wy;
    return lower + (upper - lower) * wz;
}

// Two octaves of noise added near the iso band; p is the node's cell-centre position over the wavelength.
__device__ __forceinline__ float microDetailValue(float v, float3 p, float iso, float amplitude, float time) {
    const float offset = (v - iso) / fmaxf(iso, 0.0001f);
    const float band = 1.0f - offset * offset;
    if (!(band > 0.0f)) return v;
    const float first = 2.0f * valueNoise(p.x, p.y, p.z + 0.05f * time) - 1.0f;
    const float second =
        2.0f * valueNoise(2.7f * p.x + 11.3f, 2.7f * p.y + 5.1f, 2.7f * p.z + 0.11f * time) - 1.0f;
    return v + band * (first + 0.5f * second) * 0.6667f * amplitude * iso;
}

// Micro detail at node (i, j, k): the noise is sampled at the node's cell centre over the wavelength.
__device__ __forceinline__ float microDetailAtNode(float v, const GridP& nodes, int i, int j, int k,
                                                   float iso, float amplitude, float scale, float time) {
    const float3 p =
        make_float3((nodes.ox + nodes.h * (i + 0.5f)) / scale, (nodes.oy + nodes.h * (j + 0.5f)) / scale,
                    (nodes.oz + nodes.h * (k + 0.5f)) / scale);
    return microDetailValue(v, p, iso, amplitude, time);
}

// Foam amount at a node from the surface foam field, sharpened against its six neighbours at +- l.
__device__ __forceinline__ float foamAttributeValue(float weight, const CellGrid& foam, float3 p, float l,
                                                    float sharpening, float gain) {
    if (weight <= 1e-8f) return 0.0f;
    float f = sampleCellGrid(foam, p);
    if (sharpening > 0.0001f) {
        const float neighbours = sampleCellGrid(foam, make_float3(p.x + l, p.y, p.z)) +
                                 sampleCellGrid(foam, make_float3(p.x - l, p.y, p.z)) +
                                 sampleCellGrid(foam, make_float3(p.x, p.y + l, p.z)) +
                                 sampleCellGrid(foam, make_float3(p.x, p.y - l, p.z)) +
                                 sampleCellGrid(foam, make_float3(p.x, p.y, p.z + l)) +
                                 sampleCellGrid(foam, make_float3(p.x, p.y, p.z - l));
        f += sharpening * (f - neighbours / 6.0f);
    }
    return 1.0f - expf(-gain * fmaxf(f, 0.0f));
}
