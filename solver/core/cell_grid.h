// CellGrid: the values of a per-cell grid with the grid they lie on, as kernels take it by value.
#pragma once

#include "solver/core/grid.h"

// A per-cell grid of the simulation (smoothed density) or of the surface foam field, sampled at cell centres.
struct CellGrid {
    const float* values;
    GridP grid;
};
