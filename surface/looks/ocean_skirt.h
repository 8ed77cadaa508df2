// The infinite-ocean skirt: rings of open sea around the domain out to the horizon, appended to the
// liquid's mesh. The inner ring lies on the domain's rectangle and meets the meshed liquid surface there;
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

// The liquid's meshed surface the skirt joins: the Mesh's first surfaceFaces faces (0: none; the foam
// shell's among them are left out), its level taken as its highest vertex within reach (scene units, along
// either axis) of each inner ring point.
struct SurfaceJoin {
    int surfaceFaces = 0;
    float reach = 0.0f;
};

// The skirt at sea level `level` and simulated time t: s (n + 1) vertices and 2 n s faces (smoothing group
// 1) for n rings of s segments, wound to face up. Each segment whose inner ring point has the meshed
// surface within reach starts at the surface's level and colour there, the others at `tops` when they are
// given; outwards the skirt eases to the open sea over the join width, each ring taking the inner ring's
// mean over as much of its length around the segment as the ring lies outside it (so the rim's details
// fade within their own size instead of running out as spokes). With vertex colours the skirt's vertices
// get their colours (still water beyond the join); the other used map channels point at one new zero
// value. Writes oceanTriangles.
void appendOceanSkirt(Mesh& mesh, SimSettings& settings, float level, float t, const ColumnTops& tops,
                      const SurfaceJoin& join = {});

// The wave maker's swell at (x, y) and time t: octaves of sharpened sines, scaled by oceanWaveScale.
float oceanSwell(float x, float y, float t, const SimSettings& settings);
