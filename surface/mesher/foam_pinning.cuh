// Foam pinning: a foam particle of the whitewater pool is moved onto the finished surface field by Newton
// steps along the field's gradient, so that foam renders on the meshed surface instead of where the
// whitewater update holds it (the liquid's half-density level, a cell or more inside a surface marched
// with a wide kernel). The dense and the sparse mesher differ only in how they read a node.
#pragma once

#include "surface/mesher/mesher_lattice.h"
#include "surface/mesher/vector_math.cuh"

// Which slots are pinned, and where to: only foam (class 0) is pinned, whatever its age. Spray and
// bubbles keep their flight and their depth: snapping them onto the surface would end every splash at
// birth and lift every bubble out of the water.
struct FoamPin {
    float iso;
    float offset;   // fine cells off the surface, positive outwards
    float zlo, zhi; // world band of the pass; particles outside it stay where they are
};

__device__ __forceinline__ bool pinsSlot(float4 position, float4 velocity, const FoamPin& pin) {
    return position.w >= 0.0f && velocity.w >= 0.0f && velocity.w < 1.0f && position.z >= pin.zlo &&
           position.z < pin.zhi;
}

// Trilinear sample of the node values at world position p: node (i, j, k) lies at origin + l (i, j, k),
// where the march reads it, so the pinned particle lands on the marched surface. Indices are clamped to
// the lattice. Reader: bool read(i, j, k, value), false where the value is unknown; then so is the sample.
template <class Reader>
__device__ __forceinline__ bool sampleNodes(const Reader& reader, const GridP& nodes, float3 p,
                                            float& value) {
    const float u[3] = {(p.x - nodes.ox) / nodes.h, (p.y - nodes.oy) / nodes.h, (p.z - nodes.oz) / nodes.h};
    const int n[3] = {nodes.nx, nodes.ny, nodes.nz};
    int lo[3], hi[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        // A position outside the lattice (or NaN) reads its border.
        const float c = fminf(fmaxf(u[a], 0.0f), static_cast<float>(n[a] - 1));
        const float floored = floorf(c);
        f[a] = c - floored;
        lo[a] = static_cast<int>(floored);
        hi[a] = min(lo[a] + 1, n[a] - 1);
    }
    float sum = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        float v;
        if (!reader.read((corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                         (corner & 4) ? hi[2] : lo[2], v))
            return false;
        const float w = ((corner & 1) ? f[0] : 1.0f - f[0]) * ((corner & 2) ? f[1] : 1.0f - f[1]) *
                        ((corner & 4) ? f[2] : 1.0f - f[2]);
        sum += w * v;
    }
    value = sum;
    return true;
}

// The differences of the samples one fine cell either side of p along each axis (2 l times the gradient).
template <class Reader>
__device__ __forceinline__ bool sampleDifferences(const Reader& reader, const GridP& nodes, float3 p,
                                                  float3& difference) {
    const float l = nodes.h;
    float a, b, c, d, e, f;
    if (!sampleNodes(reader, nodes, make_float3(p.x + l, p.y, p.z), a) ||
        !sampleNodes(reader, nodes, make_float3(p.x - l, p.y, p.z), b) ||
        !sampleNodes(reader, nodes, make_float3(p.x, p.y + l, p.z), c) ||
        !sampleNodes(reader, nodes, make_float3(p.x, p.y - l, p.z), d) ||
        !sampleNodes(reader, nodes, make_float3(p.x, p.y, p.z + l), e) ||
        !sampleNodes(reader, nodes, make_float3(p.x, p.y, p.z - l), f))
        return false;
    difference = make_float3(a - b, c - d, e - f);
    return true;
}

// p moved onto the iso surface by up to six Newton steps of at most one fine cell each, then `offset` fine
// cells along the outward normal. False, and p untouched, where the field is flat (no surface within
// reach) or unknown.
template <class Reader>
__device__ __forceinline__ bool pinnedPosition(const Reader& reader, const GridP& nodes, const FoamPin& pin,
                                               float3& p) {
    const float l = nodes.h;
    float3 q = p;
    for (int step = 0; step < 6; ++step) {
        float v;
        if (!sampleNodes(reader, nodes, q, v)) return false;
        if (fabsf(v - pin.iso) < 0.001f) break;
        float3 g;
        if (!sampleDifferences(reader, nodes, q, g)) return false;
        const float g2 = dot3(g, g);
        if (!(g2 >= 1e-12f)) return false;
        float3 move = scale3(g, 2.0f * l * (v - pin.iso) / g2);
        const float length = sqrtf(dot3(move, move));
        if (length > l) move = scale3(move, l / length);
        q = sub3(q, move);
    }
    if (fabsf(pin.offset) > 0.0001f) {
        float3 g;
        if (sampleDifferences(reader, nodes, q, g)) {
            const float length = sqrtf(dot3(g, g));
            if (length > 1e-9f) q = sub3(q, scale3(g, l * pin.offset / length));
        }
    }
    p = q;
    return true;
}

// Pins the slot when it is foam inside the band; its age, velocity and class stay as they are.
template <class Reader>
__device__ __forceinline__ void pinFoamSlot(const Reader& reader, const GridP& nodes, const FoamPin& pin,
                                            float4* positions, const float4* velocities, long long slot) {
    const float4 position = positions[slot];
    if (!pinsSlot(position, velocities[slot], pin)) return;
    float3 p = make_float3(position.x, position.y, position.z);
    if (pinnedPosition(reader, nodes, pin, p)) positions[slot] = make_float4(p.x, p.y, p.z, position.w);
}
