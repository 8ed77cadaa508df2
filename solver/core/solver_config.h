// SolverConfig: what a solver is set up for (grid, particle ceiling, stable ids, whitewater slots).
// The frame pipeline and the whitewater bake build it; set-up keeps a copy and hands it back unchanged.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

struct SolverConfig {
    GridP grid;
    std::int32_t maxParticles;       // capacity ceiling of the particle pool
    std::uint8_t keepIds;            // nonzero: every particle carries a stable id
    std::int32_t whitewaterCapacity; // slots of the whitewater pool, 0 = no pool
    std::uint8_t reserved[32];       // the builder's own bytes, stored and handed back unread
};
