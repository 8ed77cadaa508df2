// The host side of the surface foam field and the ocean foam map, inside the whitewater block between
// emission and the update: the field's buffers at twice the simulation resolution (once the simulation
// resolution when the card refuses that), kept while the grid is unchanged, then the potential, source,
// seeding and advection passes; then the map when the ocean foam field is on.
#include "solver/core/step_params.h"
#include "solver/core/event_log.h"
#include "solver/core/exchange_copy.h"
#include "whitewater/foam_field_kernels.h"
#include "whitewater/foam_map_kernels.h"
#include "whitewater/whitewater_passes.h"

#include <utility>

namespace FluidCuda::whitewater {
namespace {

constexpr double kMB = 1048576.0;

WWGrid foamGridOf(const SolverState& s) {
    const MacGrid& m = s.grid;
    return WWGrid{s.config.grid, m.cellCount, m.solidMask, m.faceU, m.faceV, m.faceW, m.density};
}

void forgetField(FoamField& foam) {
    deviceFree(foam.fieldA);
    deviceFree(foam.fieldB);
    deviceFree(foam.fieldC);
    foam.grid = GridP{};
    foam.scale = 0;
    foam.cells = 0;
}

GridP scaledGrid(const GridP& g, int scale) {
    return GridP{g.nx * scale, g.ny * scale, g.nz * scale, g.h / static_cast<float>(scale), g.ox, g.oy, g.oz};
}

// A field of either scale is kept while it still covers the simulation grid at that scale: a field that
// fell back to the simulation resolution accumulates from step to step like a full one.
bool fieldFits(const FoamField& foam, const GridP& g) {
    if (!foam.fieldA || !foam.fieldB || (foam.scale != 1 && foam.scale != 2)) return false;
    const GridP want = scaledGrid(g, foam.scale);
    return foam.grid.nx == want.nx && foam.grid.ny == want.ny && foam.grid.nz == want.nz &&
           foam.grid.h == want.h && foam.grid.ox == g.ox && foam.grid.oy == g.oy && foam.grid.oz == g.oz;
}

bool allocateZeroedField(float*& field, long long cells) {
    if (deviceAlloc(field, cells) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    deviceZero(field, cells);
    return true;
}

// Scale 2, else 1. A and B are needed; C only sharpens the advection, so a card that refuses it still
// gets the field with the single-step advection.
bool allocateField(FoamField& foam, const GridP& g) {
    for (int scale : {2, 1}) {
        const GridP grid = scaledGrid(g, scale);
        const long long cells = cellCountOf(grid);
        if (allocateZeroedField(foam.fieldA, cells) && allocateZeroedField(foam.fieldB, cells)) {
            allocateZeroedField(foam.fieldC, cells);
            foam.grid = grid;
            foam.scale = scale;
            foam.cells = cells;
            if (scale == 1)
                logEvent(
                    kEventWarn, "foam",
                    "surface foam field fell back to %dx the sim grid - %.0f MB was all the card would give",
                    scale, static_cast<double>(cells) * 8.0 / kMB);
            return true;
        }
        forgetField(foam);
    }
    return false;
}

bool ensurePotential(FoamField& foam, long long cells) {
    if (foam.phi && foam.potential && foam.potentialCells == cells) return true;
    foam.potentialCells = cells;
    if (reallocateDevice(foam.phi, cells) && reallocateDevice(foam.potential, cells)) return true;
    deviceFree(foam.phi);
    deviceFree(foam.potential);
    foam.potentialCells = 0;
    return false;
}

float decayOf(float fade, float fallback) {
    return fade > 1e-4f ? fade : fallback;
}

void runFoamField(SolverState& s, const StepParams& p) {
    FoamField& foam = s.foam;
    if (!(p.surfaceFoam > 1e-4f)) {
        if (foam.fieldA || foam.fieldB || foam.fieldC) forgetField(foam);
        return;
    }
    const GridP& g = s.config.grid;
    if (!fieldFits(foam, g)) {
        forgetField(foam);
        allocateField(foam, g);
    }
    const bool potential = ensurePotential(foam, cellCountOf(g));
    if (!foam.fieldA) {
        logEvent(kEventWarn, "foam",
                 "surface foam field needs %.0f MB and the card refused it - foam mask is off this frame",
                 static_cast<double>(cellCountOf(g)) * 8.0 / kMB);
        return;
    }
    const FoamStepInputs in{foamGridOf(s), foam.grid, p.dt, decayOf(p.foamLaceFade, 0.55f),
                            p.foamLaceSharpen};
    if (potential) {
        launchFoamPotential(in, foam.phi, foam.potential, p.foamCurlMin);
        launchFoamSource(in, foam.fieldA, foam.potential, 12.0f * p.surfaceFoam);
    }
    const WhitewaterPool& ww = s.whitewater;
    if (ww.position && ww.window > 0)
        launchFoamSeed(in, foam.fieldA, ww.position, ww.velocity, ww.window, p.surfaceFoam * p.dt * 6.0f);
    float* current = advectFoamField(in, foam.fieldA, foam.fieldB, foam.fieldC);
    std::swap(foam.fieldA, current == foam.fieldC ? foam.fieldC : foam.fieldB);
}

} // namespace

void clearSurfaceFoam(SolverState& s) {
    FoamField& foam = s.foam;
    for (float* field : {foam.fieldA, foam.fieldB, foam.fieldC})
        if (field) deviceZero(field, foam.cells);
    const long long mapCells = static_cast<long long>(kFoamMapSide) * kFoamMapSide;
    for (float* map : {foam.map, foam.mapNext})
        if (map) deviceZero(map, mapCells);
}

void runSurfaceFoam(SolverState& s, const StepParams& p) {
    runFoamField(s, p);
    FoamField& foam = s.foam;
    if (!p.oceanFoamField || !foam.map || !foam.mapNext || !foam.columnTop || !foam.mapTiles) return;
    launchFoamMap(foamGridOf(s), foam.map, foam.mapNext, foam.columnTop, foam.mapTiles, p.dt,
                  decayOf(p.foamLaceFade, 0.4f), p.foamLaceSharpen);
    std::swap(foam.map, foam.mapNext);
}

} // namespace FluidCuda::whitewater
