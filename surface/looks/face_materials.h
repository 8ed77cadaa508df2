// The liquid surface's face material ids, so that a Multi/Sub-Object material tells substances and the foam
// shell apart: substance passes keep their pass id, the foam shell takes 16, and a single surface takes
// the dominant particle material of the cell under each face.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>
#include <vector>

class Mesh;
struct SimSettings;

// Material id of the foam shell's faces.
inline constexpr int kFoamShellMaterialId = 16;

// The solver's dominant material per cell (one byte per cell of `grid`, the solver's grid); empty when the
// solver cannot give it (no grid, fewer than two materials in use, a failed read-back).
std::vector<std::uint8_t> readMaterialGrid(GridP& grid);

// Sets every face's material id from its pass id (faceIds, one per face): after per-substance passes the
// pass id clamped to 0..16; otherwise 16 for any nonzero id (the foam shell) and, for the rest, the
// dominant material of the cell holding the face's centroid (0 outside the grid or without materials).
// The face counts per id 0..17 go to substancePassCounts; substanceGridReady tells whether materials
// were given.
void writeFaceMaterialIds(Mesh& mesh, const std::vector<std::int32_t>& faceIds, bool perSubstance,
                          const std::vector<std::uint8_t>& materials, const GridP& grid,
                          SimSettings& settings);
