// The nodes a particle's kernel ellipsoid can reach, layer by layer and row by row: a splat walks about the
// ellipsoid's own volume (4/3 pi R^3 nodes) instead of the cube around its longest axis, which is up to
// (2 x 2.6 R + 1)^3 nodes for a stretched kernel. Cost: one square root per layer and per row.
#pragma once

#include "surface/mesher/vector_math.cuh"

#include "solver/core/clamp.cuh"

// The kernel of radius R with axis a, along-axis factor A and across factor B holds the offsets d (in nodes)
// with d^T M d < R^2, M = a a^T / A^2 + (I - a a^T) / B^2; its inverse S = A^2 a a^T + B^2 (I - a a^T)
// gives the extent along z, and across y within a layer, as for a Gaussian's marginals and conditionals.
struct KernelFootprint {
    float reach2; // R^2, widened so that rounding never drops a node the weight test keeps
    float sXX, sXZ, sYY, sYZ, sZZ;
    float mXX, mXY, mXZ, mYY, mYZ, mZZ;
    // The reciprocals the spans divide by, taken once: the spans are worked out for every layer and row
    // a kernel reaches, and a division costs several products.
    float perSZZ, perMXX;
};

// A node the weight test keeps lies at most R (1 + 1e-7 or so) from the centre in the kernel's metric; the
// spans reach R (1 + 5e-4) and a further thousandth of a node, far beyond any float rounding.
constexpr float kFootprintWidening = 1.001f;
constexpr float kFootprintSlack = 0.001f;

__device__ __forceinline__ KernelFootprint kernelFootprint(float radius, float3 axis, float along,
                                                           float across) {
    const float along2 = along * along, across2 = across * across;
    const float s = along2 - across2;               // S = across2 I + s a a^T
    const float m = 1.0f / along2 - 1.0f / across2; // M = I / across2 + m a a^T
    const float inverseAcross2 = 1.0f / across2;
    const float sZZ = across2 + s * axis.z * axis.z;
    const float mXX = inverseAcross2 + m * axis.x * axis.x;
    return KernelFootprint{radius * radius * kFootprintWidening,
                           across2 + s * axis.x * axis.x,
                           s * axis.x * axis.z,
                           across2 + s * axis.y * axis.y,
                           s * axis.y * axis.z,
                           sZZ,
                           mXX,
                           m * axis.x * axis.y,
                           m * axis.x * axis.z,
                           inverseAcross2 + m * axis.y * axis.y,
                           m * axis.y * axis.z,
                           inverseAcross2 + m * axis.z * axis.z,
                           1.0f / sZZ,
                           1.0f / mXX};
}

// Nodes [first, last] of an axis of n nodes within half of centre (node coordinates); empty when
// first > last. The clamps come before the conversion so that no value is out of int range; they are
// comparisons, as these spans are worked out for every row a kernel reaches.
__device__ __forceinline__ void footprintSpan(float centre, float half, int n, int& first, int& last) {
    first = __float2int_ru(FluidCuda::clampTo(centre - half - kFootprintSlack, 0.0f, static_cast<float>(n)));
    last = __float2int_rd(FluidCuda::atLeast(
        FluidCuda::atMost(centre + half + kFootprintSlack, static_cast<float>(n - 1)), -1.0f));
}

// Layers k of the footprint around node coordinate gz.
__device__ __forceinline__ void footprintLayers(const KernelFootprint& f, float gz, int nz, int& first,
                                                int& last) {
    footprintSpan(gz, sqrtf(f.reach2 * f.sZZ), nz, first, last);
}

// Rows j of layer offset dz (layer minus the centre) around node coordinate gy.
__device__ __forceinline__ void footprintRows(const KernelFootprint& f, float gy, float dz, int ny,
                                              int& first, int& last) {
    const float layerReach2 = FluidCuda::atLeast(f.reach2 - dz * dz * f.perSZZ, 0.0f);
    const float spread = FluidCuda::atLeast(f.sYY - f.sYZ * f.sYZ * f.perSZZ, 0.0f);
    footprintSpan(gy + f.sYZ * f.perSZZ * dz, sqrtf(spread * layerReach2), ny, first, last);
}

// Nodes i of layer offset dz around node coordinate gx that any row of the layer reaches.
__device__ __forceinline__ void footprintLayerNodes(const KernelFootprint& f, float gx, float dz, int nx,
                                                    int& first, int& last) {
    const float layerReach2 = FluidCuda::atLeast(f.reach2 - dz * dz * f.perSZZ, 0.0f);
    const float spread = FluidCuda::atLeast(f.sXX - f.sXZ * f.sXZ * f.perSZZ, 0.0f);
    footprintSpan(gx + f.sXZ * f.perSZZ * dz, sqrtf(spread * layerReach2), nx, first, last);
}

// Along the row at offsets dy, dz the kernel's quadratic d^T M d, as a function of dx, is
// mXX (dx - centre)^2 + least: its least value is taken at the row's point nearest the kernel's centre.
struct FootprintRow {
    float centre; // dx of that point
    float rest;   // the quadratic's terms without dx
    float least;  // its value there
};

__device__ __forceinline__ FootprintRow footprintRow(const KernelFootprint& f, float dy, float dz) {
    const float centre = -(f.mXY * dy + f.mXZ * dz) * f.perMXX;
    const float rest = f.mYY * dy * dy + 2.0f * f.mYZ * dy * dz + f.mZZ * dz * dz;
    return FootprintRow{centre, rest, rest - centre * centre * f.mXX};
}

// Nodes i of a row around node coordinate gx: where the quadratic in dx is below R^2.
__device__ __forceinline__ void footprintRowNodes(const KernelFootprint& f, const FootprintRow& row, float gx,
                                                  int nx, int& first, int& last) {
    const float half2 = row.centre * row.centre - (row.rest - f.reach2) * f.perMXX;
    footprintSpan(gx + row.centre, sqrtf(FluidCuda::atLeast(half2, 0.0f)), nx, first, last);
}

// Nodes i of the row at offsets dy, dz around node coordinate gx.
__device__ __forceinline__ void footprintNodes(const KernelFootprint& f, float gx, float dy, float dz, int nx,
                                               int& first, int& last) {
    footprintRowNodes(f, footprintRow(f, dy, dz), gx, nx, first, last);
}
