// Host side of the narrow band: the band pass of one substep and the once-per-frame ballast inventory.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/solver_state.h"

#include <cstdint>

namespace FluidCuda {

// The band of one substep: U (the surface layer in cells), W (deeper than W a cell's particles are held
// virtually), the distance cap and the fill's particles per cell.
struct BandShape {
    int surface; // U
    int deep;    // W
    int cap;     // U + 2
    int particlesPerCell;
};

// The band of a width setting: U = the width clamped to the slider's range 2..6, W = U + 1, cap U + 2.
BandShape bandShapeOf(int bandWidth, int particlesPerCell);

// Distance to air, held deep faces, classification with ballast and reseeding (seed: this substep's), then
// the compaction of the particles of cells deeper than W. Counts both in the particle ledger.
void runNarrowBand(SolverState& s, const StepParams& params, std::uint32_t seed);

// With the band switched off: the particles the deep cells hold come back, once, as a reseed does. True
// when it ran, the pool perhaps grown.
bool releaseNarrowBand(SolverState& s, const StepParams& params, std::uint32_t seed);

// The particles deep cells hold virtually, into the statistics; 0 with the band off.
void countBandInventory(SolverState& s, bool bandOn);

} // namespace FluidCuda
