// The avalanche's device state: nineteen a x b float fields, the reduction words and the host's copy of
// the grid shape and last statistics. One per process, apart from the solver's grid-bound arrays: a solver
// rebuild keeps it, releasing the solver frees it.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstdint>

namespace FluidCuda {

struct AvalancheState {
    float* terrain = nullptr; // height of the terrain surface (z)
    float* normalX = nullptr; // unit terrain normal
    float* normalY = nullptr;
    float* normalZ = nullptr;
    float* slope = nullptr; // radians
    float* pack = nullptr;  // settled pack depth
    float* cohesion = nullptr;
    float* friction = nullptr;
    float* failure = nullptr; // failure ratio of the pack, -1 without pack
    float* fracture = nullptr;
    float* fractureNext = nullptr;
    float* h = nullptr; // flow depth and depth-integrated horizontal velocity
    float* hu = nullptr;
    float* hv = nullptr;
    float* hNext = nullptr;
    float* huNext = nullptr;
    float* hvNext = nullptr;
    float* powder = nullptr;
    float* powderNext = nullptr;
    // Flow and pack sums in double: the mass error compares two sums of up to 16 M cells.
    double* massSums = nullptr;
    std::int32_t* failureStats = nullptr; // largest failure ratio as an ordered integer, failing count
    bool allocated = false;
    int a = 0, b = 0;
    float c = 1.0f;
    float ox = 0.0f, oy = 0.0f;
    float flowMass = 0.0f, packMass = 0.0f;
    float maxFailure = -1e30f;
    int failingCells = 0;

    long long cells() const { return static_cast<long long>(a) * b; }
};

extern AvalancheState g_avalanche;

} // namespace FluidCuda
