// A shape's voxels cut down to the cells that hold its volume, so that liquid filled from the shape is as
// much as the shape holds rather than every cell its surface touches.
#pragma once

#include "object/voxelise/node_voxeliser.h"
#include "surface/colliders/parity_fill.h"

#include <span>

// Keeps, of the set voxels of box, every cell wholly inside the surface of triangles (the domain's frame)
// and, of the cells the surface cuts, those most inside, as many as their inside shares add up to (rounded),
// so the cells kept hold the enclosed volume to within half a cell. The shares are measured along 4 x 4
// vertical lines through each cell: exact along the lines, between crossings paired from below. A column
// with a line that crosses the surface an odd number of times passes through a hole or an open edge; it
// keeps its voxels as they were. Costs 16 crossing tests per triangle and column under the triangle's
// bounds. Returns the voxels cleared.
long long keepShapeVolume(const GridP& g, std::span<const ParityTriangle> triangles, ShapeVoxels& box);
