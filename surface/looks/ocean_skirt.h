// The infinite-ocean skirt: rings of open sea around the domain out to the horizon, appended to the
// liquid's mesh. The inner ring lies on the domain's rectangle and bends to the simulated liquid's top;
// the rings widen geometrically into circles, carrying the wave maker's swell and the detail waves.
#pragma once

#include "solver/core/grid.h"

#include <vector>

class Mesh;
struct SimSettings;

// The liquid's top per column of a grid (-1e18 for a column without liquid), row-major with rows along y;
// no heights when the solver has no grid.
struct ColumnTops {
    GridP grid{};
    std::vector<float> heights; // grid.nx x grid.ny, or empty
};

// The skirt at sea level `level` and simulated time t, joined to `tops` when they are given: s (n + 1)
// vertices and 2 n s faces (smoothing group 1) for n rings of s segments, wound to face up. Faces of the
// Mesh's used map channels point at one new map value each: the colour of still water for the vertex
// colours, zero for the others. Writes oceanTriangles.
void appendOceanSkirt(Mesh& mesh, SimSettings& settings, float level, float t, const ColumnTops& tops);

// The wave maker's swell at (x, y) and time t: octaves of sharpened sines, scaled by oceanWaveScale.
float oceanSwell(float x, float y, float t, const SimSettings& settings);
