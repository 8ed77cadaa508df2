// Per-particle work of the mesher's splats: the kernel's shape (sphere, flattened along the liquid's normal
// or stretched along the motion), the thin-sheet radius, and the (1 - d^2/R^2)^3 weights added to the nodes.
#pragma once

#include "solver/core/cell_sampling.cuh"
#include "surface/mesher/kernel_footprint.cuh"
#include "surface/mesher/mesher_lattice.h"
#include "surface/mesher/mesher_views.h"
#include "surface/mesher/vector_math.cuh"

#include "solver/pool/particle_flags.h"

#include <cstdint>

// Kernel ellipsoid: `along` scales distances along axis, `across` those perpendicular to it.
struct KernelShape {
    float3 axis;
    float along;
    float across;
    bool sphere;
};

__device__ __forceinline__ KernelShape sphericalKernel() {
    return KernelShape{make_float3(0.0f, 0.0f, 1.0f), 1.0f, 1.0f, true};
}

// Outward normal of the liquid at world position p from the central differences of the density grid, when
// p lies in the grid and the gradient is not flat. In a cell on a grid face the neighbour beyond the wall
// reads as the cell itself: a wall is not a surface of the liquid, so the kernels against it are shaped as
// they are one cell in, and a still pool's surface keeps its height up to the wall.
__device__ __forceinline__ bool densityNormal(const CellGrid& density, float3 p, float3& normal) {
    const GridP& g = density.grid;
    const int i = __float2int_rz((p.x - g.ox) / g.h);
    const int j = __float2int_rz((p.y - g.oy) / g.h);
    const int k = __float2int_rz((p.z - g.oz) / g.h);
    if (i < 0 || j < 0 || k < 0 || i > g.nx - 1 || j > g.ny - 1 || k > g.nz - 1) return false;
    const float* d = density.values;
    const auto at = [&](int a, int b, int c) {
        return d[cellIndex(g, min(max(a, 0), g.nx - 1), min(max(b, 0), g.ny - 1), min(max(c, 0), g.nz - 1))];
    };
    const float3 gradient =
        make_float3(0.5f * (at(i + 1, j, k) - at(i - 1, j, k)), 0.5f * (at(i, j + 1, k) - at(i, j - 1, k)),
                    0.5f * (at(i, j, k + 1) - at(i, j, k - 1)));
    const float length = sqrtf(dot3(gradient, gradient));
    if (!(length > 0.0001f)) return false;
    normal = scale3(gradient, -1.0f / length);
    return true;
}

__device__ __forceinline__ KernelShape particleKernelShape(float anisotropy, const CellGrid& density,
                                                           float3 p, float3 velocity) {
    KernelShape shape = sphericalKernel();
    if (!(anisotropy > 0.01f)) return shape;
    float3 normal;
    if (density.values && densityNormal(density, p, normal)) {
        const float q = 1.0f + 1.4f * anisotropy;
        return KernelShape{normal, 1.0f / q, sqrtf(q), false};
    }
    const float speed = sqrtf(dot3(velocity, velocity));
    if (speed > 0.0001f) {
        const float along = 1.0f + 1.6f * anisotropy * speed / (speed + 40.0f);
        shape = KernelShape{scale3(velocity, 1.0f / speed), along, 1.0f / sqrtf(along), false};
    }
    return shape;
}

// Radius in fine cells: thinner where the smoothed density says the liquid is a sheet.
__device__ __forceinline__ float thinSheetRadius(float radius, const SplatShape& settings,
                                                 const CellGrid& density, float3 p) {
    if (!density.values || !(settings.thinScale < 0.999f)) return radius;
    const GridP& g = density.grid;
    const float u = fminf(fmaxf((p.x - g.ox) / g.h - 0.5f, 0.0f), g.nx - 1 - 0.0001f);
    const float v = fminf(fmaxf((p.y - g.oy) / g.h - 0.5f, 0.0f), g.ny - 1 - 0.0001f);
    const float w = fminf(fmaxf((p.z - g.oz) / g.h - 0.5f, 0.0f), g.nz - 1 - 0.0001f);
    const float d = sampleTrilinear(density.values, g, u, v, w);
    const float full = settings.thinFull > 0.001f ? settings.thinFull : 1.0f;
    const float t = fminf(fmaxf(d / (8.0f * full), 0.0f), 1.0f);
    return radius * (settings.thinScale + (1.0f - settings.thinScale) * t * t * (3.0f - 2.0f * t));
}

// Node coordinates of world position p.
__device__ __forceinline__ float3 nodeCoordinates(const GridP& nodes, float3 p) {
    return make_float3((p.x - nodes.ox) / nodes.h, (p.y - nodes.oy) / nodes.h, (p.z - nodes.oz) / nodes.h);
}

// The squared distance of offset d (in nodes) from a kernel's centre, in radii of the unscaled kernel: for
// an ellipsoid scaled along and across its axis, for a sphere plain.
__device__ __forceinline__ float ellipsoidDistance2(const KernelShape& shape, float3 d) {
    const float along = dot3(d, shape.axis);
    const float3 across = sub3(d, scale3(shape.axis, along));
    return (along / shape.along) * (along / shape.along) + dot3(across, across) / (shape.across * shape.across);
}

__device__ __forceinline__ float kernelDistance2(const KernelShape& shape, float3 d) {
    return shape.sphere ? dot3(d, d) : ellipsoidDistance2(shape, d);
}

// The weight (1 - d^2/R^2)^3 inside the kernel, 0 outside it (and for a NaN distance). Both values are
// worked out before one is kept, so that a loop over nodes calling it has no branch.
__device__ __forceinline__ float kernelWeight(float distance2, float radius2) {
    const float falloff = keptOrZero(1.0f - distance2 / radius2, distance2 < radius2);
    return falloff * falloff * falloff;
}

// Calls visit(i, w) for the nodes of row (j, k) that the kernel centred at node coordinates g reaches, with
// their weight (1 - d^2/R^2)^3.
template <class Visit>
__device__ __forceinline__ void forEachRowNode(const GridP& nodes, const KernelFootprint& footprint, float3 g,
                                               float radius2, const KernelShape& shape, int j, int k,
                                               Visit&& visit) {
    int i0, i1;
    footprintNodes(footprint, g.x, j - g.y, k - g.z, nodes.nx, i0, i1);
    for (int i = i0; i <= i1; ++i) {
        const float distance2 = kernelDistance2(shape, make_float3(i - g.x, j - g.y, k - g.z));
        if (distance2 < radius2) visit(i, kernelWeight(distance2, radius2));
    }
}

// Calls visit(i, j, k, w) for every node the kernel of a particle at world position p reaches, with its
// weight (1 - d^2/R^2)^3; the dense and the sparse splat differ only in where they add it.
template <class Visit>
__device__ __forceinline__ void forEachKernelNode(const GridP& nodes, float3 p, float radius,
                                                  const KernelShape& shape, Visit&& visit) {
    const float3 g = nodeCoordinates(nodes, p);
    const float radius2 = radius * radius;
    const KernelFootprint footprint = kernelFootprint(radius, shape.axis, shape.along, shape.across);
    int k0, k1;
    footprintLayers(footprint, g.z, nodes.nz, k0, k1);
    for (int k = k0; k <= k1; ++k) {
        int j0, j1;
        footprintRows(footprint, g.y, k - g.z, nodes.ny, j0, j1);
        for (int j = j0; j <= j1; ++j)
            forEachRowNode(nodes, footprint, g, radius2, shape, j, k, [&](int i, float w) { visit(i, j, k, w); });
    }
}

// Adds weight w of a particle at world position p with the given attribute to the targets at one address.
__device__ __forceinline__ void addSplatWeight(const SplatTargets& targets, long long address, float w,
                                               float3 p, float attribute) {
    atomicAdd(&targets.weight[address], w);
    if (targets.sumX) {
        atomicAdd(&targets.sumX[address], w * p.x);
        atomicAdd(&targets.sumY[address], w * p.y);
        atomicAdd(&targets.sumZ[address], w * p.z);
    }
    if (targets.attribute) atomicAdd(&targets.attribute[address], w * attribute);
}

// Adds the particle at world position p with the given attribute to every node its kernel reaches.
__device__ __forceinline__ void splatPoint(const GridP& nodes, float3 p, float radius,
                                           const KernelShape& shape, float attribute,
                                           const SplatTargets& targets) {
    forEachKernelNode(nodes, p, radius, shape, [&](int i, int j, int k, float w) {
        addSplatWeight(targets, nodeIndex(nodes, i, j, k), w, p, attribute);
    });
}

// The attribute a main-pool particle carries for attributeMode.
__device__ __forceinline__ float poolParticleAttribute(int attributeMode, float4 position, float4 velocity,
                                                       const CellGrid& foam) {
    switch (attributeMode) {
    case 1:
        return position.w;
    case 2:
        return sqrtf(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    case 4:
        return foam.values ? sampleCellGrid(foam, make_float3(position.x, position.y, position.z)) : 0.0f;
    default:
        return 0.0f;
    }
}

// A whitewater slot's class (integer part of velocity w) when it is live and selected by classMask, else -1.
__device__ __forceinline__ int selectedWhitewaterClass(float4 position, float4 velocity, int classMask) {
    if (position.w < 0.0f || velocity.w < 0.0f) return -1;
    const int whitewaterClass = __float2int_rz(velocity.w);
    if (whitewaterClass > 2 || !(classMask & (1 << whitewaterClass))) return -1;
    return whitewaterClass;
}

// With a material mask, only particles of a selected material count (none without a flags array).
__device__ __forceinline__ bool keepsMaterial(std::uint32_t materialMask, const std::uint32_t* flags,
                                              long long p) {
    return materialMask == 0u || (flags && (materialMask & (1u << flagsMaterial(flags[p]))));
}

// What a splat adds for one particle of the main pool or one whitewater slot: where, with which kernel and
// radius, carrying what.
struct PoolSplat {
    float3 world;
    KernelShape shape;
    float radius; // fine cells
    float attribute;
};

__device__ __forceinline__ PoolSplat poolParticleSplat(float4 position, float4 velocity,
                                                       const SplatShape& settings, const CellGrid& density,
                                                       const CellGrid& foam) {
    const float3 world = make_float3(position.x, position.y, position.z);
    return PoolSplat{world,
                     particleKernelShape(settings.anisotropy, density, world,
                                         make_float3(velocity.x, velocity.y, velocity.z)),
                     thinSheetRadius(settings.radius, settings, density, world),
                     poolParticleAttribute(settings.attributeMode, position, velocity, foam)};
}

// A whitewater slot of class whitewaterClass (selectedWhitewaterClass): a sphere of the pass's radius
// carrying the life it has left, the fraction after its class in velocity w.
__device__ __forceinline__ PoolSplat whitewaterSlotSplat(float4 position, float4 velocity,
                                                         int whitewaterClass, float radius) {
    return PoolSplat{make_float3(position.x, position.y, position.z), sphericalKernel(), radius,
                     velocity.w - static_cast<float>(whitewaterClass)};
}
