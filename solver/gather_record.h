// GatherRecord: a particle as the transfer's gather reads it, in sorted order, so that the faces around it
// compare indices instead of recomputing its stencil.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

struct GatherRecord {
    // Per axis the lower face index and the fraction of the stencil of the faces at whole scaled
    // coordinates ([0], the axis's own component) and at halves ([1], the other two).
    std::int32_t lo[2][3];
    float frac[2][3];
    float3 velocity;
    std::int32_t particle; // the pool index, for the affine term
};
static_assert(sizeof(GatherRecord) == 64, "one record per cache line");
