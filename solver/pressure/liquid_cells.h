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
    std::uint16_t* rows; // room for a value per listed cell, or null with the list
};

// Lists the cells that hold particles and are not solid. Without memory for the list (or its count) the
// error is cleared and the list covers the whole grid.
LiquidCellList listLiquidCells(PressureWork& work, const MacGrid& m, const GridP& g);

void freeLiquidCellList(PressureWork& work);

} // namespace FluidCuda
