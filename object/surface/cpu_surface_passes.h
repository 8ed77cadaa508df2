// The mesher passes of one surface build: their MesherParams from the settings, the z-tile plan, and the
// host copy of a pass's triangles into the welded builder. Internal to the CPU surface build.
#pragma once

#include "object/surface/surface_shortfalls.h"
#include "surface/mesher/mesher_params.h"
#include "surface/weld/weld.h"

#include "solver/core/grid.h"

#include <cstdint>
#include <limits>
#include <vector>

struct SimSettings;

// What one surface build carries across its passes: the welded mesh, the host copies of a pass's
// triangles (9 floats each) and corner attributes (3 floats each), reused pass after pass, the settings
// whose read-outs the passes write (meshTriangles, surfaceBuildCounter) and what the passes could not do for
// want of memory. keepWeldKeys is set while a later pass welds onto the next pass's vertices (a tile before
// the last): the weld keys of the others are not kept in the builder.
struct SurfaceBuild {
    explicit SurfaceBuild(SimSettings& buildSettings) : settings(buildSettings) {}

    SimSettings& settings;
    SurfaceMeshBuilder builder;
    std::vector<float> triangles;
    std::vector<float> attributes;
    std::vector<std::int32_t> order; // the copied triangles in the pass's band, in the march's order
    bool keepWeldKeys = true;
    SurfaceShortfalls shortfalls;
};

// A centroid band with no limit on either side.
inline constexpr float kBandBelowAll = -std::numeric_limits<float>::infinity();
inline constexpr float kBandAboveAll = std::numeric_limits<float>::infinity();

// Pass id of the foam shell after per-substance passes (substances take 0..15), else 1.
inline constexpr std::int32_t kFoamShellIdAfterSubstances = 16;

// The main surface's pass parameters at simulated time `time` (seconds); slab fields and material mask 0.
MesherParams mainSurfaceParams(const SimSettings& s, float time);
// The foam shell's: the whitewater pool's foam class, meshed plainly with its own level, radius and detail.
MesherParams foamShellParams(const SimSettings& s, float time);

// One z tile: the simulation layers [slabStart, slabEnd) it meshes (with the margin) and the band
// [zlo, zhi) of triangle centroids it keeps.
struct SurfaceTile {
    std::int32_t slabStart;
    std::int32_t slabEnd;
    float zlo;
    float zhi;
};
// min(meshTiles, 16) tiles (at most nz / 4, at least 1) of equal layer ranges over the grid, empty tiles
// left out; the first tile keeps everything below its band, the last everything above. Empty when
// meshTiles is below 2.
std::vector<SurfaceTile> planSurfaceTiles(const SimSettings& s, const GridP& grid);
// Layers meshed beyond each side of a tile: ceil(meshSmooth / max(meshDetail, 0.35) + meshSplatRadius + 2).
std::int32_t tileSlabMargin(const SimSettings& s);

// One GPU pass into the build: buildSurfaceMesh(params), then appendReadableTriangles. Returns the
// triangles the pass made (0: it meshed nothing).
std::int32_t appendSurfacePass(SurfaceBuild& build, const MesherParams& params, bool weld,
                               std::int32_t passId, float zlo, float zhi);

// Copies the `readable` triangles of the last mesher pass (and their corner attributes when
// withAttributes) and welds those whose centroid z lies in [zlo, zhi), at 0.2 of the pass's fine cell
// (not below 0.00001) when weld is set. The host copy tries all triangles first and halves down to 1,000
// when memory is short (the rest is counted in surfaceBuildCounter and the shortfalls); a pass of fewer
// triangles is copied whole. Nothing is added when no copy fits (meshTriangles is then 0).
void appendReadableTriangles(SurfaceBuild& build, std::int32_t readable, bool withAttributes, bool weld,
                             std::int32_t passId, float zlo, float zhi);
