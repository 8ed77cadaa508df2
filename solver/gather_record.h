// GatherRecord: a particle as the transfer's gather of one velocity component reads it, in sorted order, so
// that the faces around it compare indices instead of recomputing its stencil. One array per component
// keeps what a face reads to the half of a cache line it needs.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

struct GatherRecord {
    std::int32_t lo[3];    // per axis the lower face index of the component's stencil
    float frac[3];         // and the stencil's fraction towards the upper face
    float velocity;        // the component of the particle's velocity
    std::int32_t particle; // the pool index, for the affine term
};
static_assert(sizeof(GatherRecord) == 32, "two records per cache line");
