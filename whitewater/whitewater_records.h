// The records the whitewater kernels receive: the grid as they read it and the pool's slot channels with
// the free list they claim from.
#pragma once

#include "solver/core/device_records.h"
#include "solver/core/grid.h"

#include <cstdint>

namespace FluidCuda::whitewater {

struct WWGrid {
    GridP g;
    const std::int32_t* cellCount;
    const std::uint8_t* solid; // may be null: no solids
    const float* faceU;
    const float* faceV;
    const float* faceW;
    const float* density; // smoothed particles per cell; may be null
};

// The pool's slot channels as the emitters write them; shape may be null.
struct PoolSlots {
    float4* position;
    float4* velocity;
    float4* shape;
    const std::int32_t* freeList;
    WhitewaterScan* scan;
};

} // namespace FluidCuda::whitewater
