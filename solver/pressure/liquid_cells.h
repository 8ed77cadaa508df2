// The liquid cells of a substep as a compacted list of cell indices in index order, which the pressure
// step's passes sweep instead of the whole grid: built on the device by a flag-and-count, scan and scatter.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// Element t of a sweep is cells[t], or cell t itself when cells is null (every cell of the grid: the list
// could not be had, and the passes then test each cell for liquid themselves).
struct LiquidCellList {
    const long long* cells;
    long long count;
    PackedPressureRow* rows; // room for a row per listed cell, or null without the list
};

// Lists the pressure cells (pressure.cuh): cells that hold particles, are not solid and lie inside the
// surface once its level is measured. Without memory for the list (or its count) the
// error is cleared and the list covers the whole grid.
LiquidCellList listLiquidCells(PressureWork& work, const MacGrid& m, const GridP& g);

// The list and its scan arrays for cells cells, grown with the cell count like the solver's work arrays;
// false (arrays freed, error cleared) when they cannot be had.
bool liquidListReady(PressureWork& work, long long cells);
void freeLiquidCellList(PressureWork& work);

} // namespace FluidCuda
