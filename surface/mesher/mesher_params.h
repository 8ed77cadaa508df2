// MesherParams: everything one GPU mesher pass needs to know, filled by the caller (the surface builder,
// the whitewater render object) and read by buildSurfaceMesh. Plain data; the field order is fixed.
#pragma once

#include <cstdint>

// The refinements a pass may use: `detail` is clamped to them.
inline constexpr float kLeastMeshDetail = 0.35f;
inline constexpr float kMostMeshDetail = 8.0f;

struct MesherParams {
    std::int32_t method;    // 1: smooth implicit surface (averaged positions; main pool only); else density
    float isoLevel;         // surface level in field units
    float splatRadius;      // particle kernel radius in simulation cells
    float detail;           // fine mesher cells per simulation cell, used clamped to 0.35..8
    float smoothPasses;     // blur strength in simulation cells: refinement^2 x this passes, 0..64
    std::int32_t source;    // 0 main particle pool, 1 whitewater pool
    std::int32_t classMask; // whitewater source: bit c keeps class c (0 foam, 1 spray, 2 bubbles); 0 = source
    std::int32_t attributeMode;   // 0 none, 1 temperature, 2 speed, 3 whitewater life, 4 surface foam
    float anisotropy;             // 0..1; above 0.01 kernels flatten along the normal or stretch with motion
    std::int32_t closedWalls;     // nonzero: capped at the domain walls; zero: border cells are not meshed
    float thinScale;              // radius factor in thin regions; 0.999 or more is off
    float thinFull;               // fraction of 8 particles per cell that gets the full radius (<= 0.001: 1)
    std::int32_t curvaturePasses; // mean-curvature-flow passes, used clamped to 0..16
    float featureKeep;            // edge-preserving strength of the blur, 0 = plain blur
    float microAmplitude;         // micro-detail noise amplitude; 0.0001 or less is off
    std::int32_t pinFoam;         // nonzero: the pool's foam is snapped onto the finished field before marching
    float pinOffset;              // pinned foam's distance off the surface in fine cells (negative: under it)
    float microScale;             // micro-detail wavelength in world units (<= 0.001: 1)
    float time;                   // animation time of the micro-detail noise, seconds
    std::int32_t slabStart;       // first simulation layer in z of a slab pass
    std::int32_t slabEnd;         // end layer (exclusive) of a slab pass; 0 = whole height
    std::int32_t slabMargin;      // extra layers meshed below and above the slab
    std::int32_t sparse;          // selects the sparse-brick mesher for a main-pool pass without snow
    std::int32_t snow;            // merge the avalanche snow layer into the field
    float snowSoftness;           // world distance over which snow rises from the iso level (< 1e-6: l)
    std::uint32_t materialMask;   // main pool: bit m keeps material m; 0 keeps every particle
};
static_assert(sizeof(MesherParams) == 26 * 4, "MesherParams is 26 four-byte fields");
