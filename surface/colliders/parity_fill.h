// Ray-parity fill of closed collider meshes: along every vertical column of the grid the crossings of the
// column's centre line with the triangles pair up, and the cells between each pair become solid. The rows
// are cut into bands, one worker thread each. The crossing of one vertical line with one triangle is shared
// with the fills from a shape, which measure its volume in cells by the same rule.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>
#include <span>
#include <vector>

// A triangle in the domain's frame (scene units).
struct ParityTriangle {
    float x[3], y[3], z[3];
};

struct ParityCounts {
    long long filledCells = 0; // cells the pairs made solid that were not solid before
    int oddColumns = 0;        // columns left alone for an odd number of crossings
    int cappedColumns = 0;     // odd columns closed underneath by the terrain cap
};

// The height z at which the vertical line through (px, py) crosses t. False when the line misses t's
// projection, the projection has no area, or z is no number. A line on an edge or a vertex shared by
// triangles that tile the projection crosses exactly one of them.
bool columnCrossing(const ParityTriangle& t, float px, float py, double& z);

// Fills solid (one byte per cell of g). With terrainCap an odd column gains a crossing half a cell below
// the grid. threads is clamped to 1..32; the result does not depend on it. A column centre on an edge or a
// vertex shared by triangles that tile the projection is inside exactly one of them.
ParityCounts parityFill(const GridP& g, std::span<const ParityTriangle> triangles, bool terrainCap,
                        int threads, std::vector<std::uint8_t>& solid);
