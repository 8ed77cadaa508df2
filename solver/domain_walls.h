// The walls of the cells a padded grid holds beyond the fluid domain (setDomainCells, solver.h): marked in
// the solid mask with kDomainWallCell, apart from the collider cells (1), so that a new domain can take them
// back and every upload or clear of the collider cells keeps them.
#pragma once

#include "solver/grid_layout.cuh"
#include "solver/solver_state.h"

namespace FluidCuda {

constexpr std::uint8_t kDomainWallCell = 2;

// A cell's solid byte once the domain covers `domain` cells from the grid's origin: a free cell beyond it
// becomes a wall, a wall cell inside it free again; collider cells stay as they are.
__host__ __device__ __forceinline__ std::uint8_t domainWallMark(std::uint8_t solid, int3 c, int3 domain) {
    const bool beyond = c.x >= domain.x || c.y >= domain.y || c.z >= domain.z;
    if (beyond) return solid == 0 ? kDomainWallCell : solid;
    return solid == kDomainWallCell ? std::uint8_t{0} : solid;
}

// Marks the solid mask of the set-up solver for its domain cells; no pass when the domain covers the grid
// and no wall is marked.
void markDomainWalls(SolverState& s);

} // namespace FluidCuda
