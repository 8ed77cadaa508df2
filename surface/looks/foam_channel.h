// The liquid surface's foam channel (map channel 3): per vertex the foam cover under it, the lace of the
// ocean foam map under it, and 1. The foam grids come from the solver's top-view read-back; the lace
// lookup stands alone so that any top-view foam map can feed it.
#pragma once

#include "solver/core/grid.h"

#include <vector>

class Mesh;

// The two top-view foam grids of one frame, row-major with rows along y.
struct FoamCoverMaps {
    std::vector<float> cover; // kFoamCoverSide^2, over the square extent max(nx, ny) x h from the origin
    std::vector<float> lace;  // kFoamMapReadSide^2, over nx x h by ny x h from the origin
};

// Reads both grids from the solver; false (both zero) when it has none to give.
bool readFoamCoverMaps(FoamCoverMaps& maps);

// Foam cover at (x, y): bilinear in the cover grid, clamped to its border.
float foamCoverAt(const FoamCoverMaps& maps, const GridP& grid, float x, float y);
// Foam lace at (x, y): bilinear in the foam map, which spans each axis of the grid separately, so the
// pattern keeps its proportions on a non-square domain; clamped to the border and to 0..1.
float foamLaceAt(const FoamCoverMaps& maps, const GridP& grid, float x, float y);

// Channel 3 (at least 4 channels): one map vertex per vertex, map faces equal to the faces, value
// (cover, lace, 1); foam-shell vertices (from shellStart on) are fully covered.
void writeFoamChannel(Mesh& mesh, const FoamCoverMaps& maps, const GridP& grid, int shellStart);
