// Records the mesher's kernels take by value: the solver grids a pass samples, the avalanche snow layer,
// the splat's kernel settings and targets. Pointers are device memory; a null pointer means "absent".
#pragma once

#include "solver/core/cell_grid.h"
#include "solver/core/grid.h"

#include <cstdint>

// The avalanche height field: a x b cells of size cellSize from (ox, oy), index y a + x. Depth arrays may
// be null (read as 0).
struct SnowLayer {
    const float* terrain;   // terrain height (z)
    const float* pack;      // settled pack depth
    const float* flowDepth; // flowing layer depth
    std::int32_t a, b;
    float cellSize;
    float ox, oy;
};

// Kernel settings of the main-pool splat.
struct SplatShape {
    float radius;               // fine cells
    std::int32_t attributeMode; // MesherParams::attributeMode
    float anisotropy;           // 0..1
    float thinScale;            // 0.999 or more: off
    float thinFull;             // <= 0.001 reads as 1
    std::uint32_t materialMask; // 0 keeps every particle
};

// Where a splat adds: the weight always; the position sums and the attribute sum when not null.
struct SplatTargets {
    float* weight;
    float* sumX;
    float* sumY;
    float* sumZ;
    float* attribute;
};
