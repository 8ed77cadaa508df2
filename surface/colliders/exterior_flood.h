// The exterior flood of a box of cells: which open cells are joined to the box's faces through open cells
// (6-connected). Linear in the cells; its stack holds at most one entry per cell.
#pragma once

#include <cstdint>

// reached (sx sy sz bytes, x fastest) becomes 1 for every cell with blocked == 0 that the flood from the six
// faces reaches, else 0. False, with reached untouched, when the stack cannot be allocated.
bool floodFromBoxFaces(int sx, int sy, int sz, const std::uint8_t* blocked, std::uint8_t* reached);
