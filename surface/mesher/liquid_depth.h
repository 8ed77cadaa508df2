// LiquidDepth: how deep each simulation cell lies inside the liquid, as the splat and the field shaping of
// a main-pool pass over the implicit surface receive it.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

// The implicit surface's value where the weighted mean of the particles is the node itself (1 + R / R):
// what a node deep inside the liquid holds, up to how the particles lie around it.
constexpr float kImplicitInside = 2.0f;

// Depths beyond this many cells are not told apart: enough for the default kernels and blur at any detail
// to reach particles they can leave out (the search along each axis costs twice this per cell).
constexpr int kDepthCap = 12;

struct LiquidDepth {
    // Per simulation cell, the Chebyshev distance in cells to the nearest cell without particles (a cell
    // beyond the grid counts as one when the surface closes at the walls), kDepthCap + 1 when none is
    // nearer. Null: no node counts as deep.
    const std::uint8_t* depth;
    GridP cells;
    int interior; // the nodes of cells deeper than this lie beyond the reach of the surface's field shaping
};
