// Host side of the pressure projection: density smoothing, the volume-correction factor, the divergence,
// the warm start, the conjugate-gradient or Jacobi solve, and the gradient subtraction.
#pragma once

#include "solver/pressure/liquid_cells.h"
#include "solver/core/solver_state.h"

struct StepParams;

namespace FluidCuda {

// Particles per cell of the last fill; 8 where the fill left a value below 1.
int fillParticlesPerCell(const SolverStatistics& stats);
// 1 up to a fill ratio of 1.02, fading linearly to 0 at 1.12: an over-full fill is not pushed apart.
float correctionFactorForFillRatio(float fillRatio);
// The factor of this substep: 0 when switched off, 1 without liquid cells; measures the fill ratio (live
// particles per liquid cell over the fill's particles per cell) the first time after a fill.
float measureVolumeCorrectionFactor(SolverState& s, bool switchedOff);

// density = cellCount, then two smoothing sweeps of weight 0.6 through weightU, over the layers the
// occupied ones reach (two device words of scratch find them).
void smoothDensity(const MacGrid& m, const GridP& g, std::int32_t* scratchWords);
// kDivergence: the divergence of every liquid cell, less the capped volume correction (both ways about the
// rest density, or pushing only with the narrow band; counted in the two volume-correction words); 0 in every
// other cell.
// How hard the volume correction acts: volumeStiff times the fill's factor, on the liquid's clock (seconds).
struct VolumeCorrectionStrength {
    float volumeStiff, factor, cellTime, subDt;
};
void computeDivergence(const MacGrid& m, const GridP& g, const LiquidCellList& liquid,
                       std::int32_t* correctionCounters, float invParticlesPerCell,
                       const VolumeCorrectionStrength& strength, int openSides, bool narrowBand);
// The starting guess: the kept pressure, zeroed with noWarmStart, else zeroed outside liquid cells unless
// noAirScrub.
void warmStartPressure(const MacGrid& m, const GridP& g, bool noWarmStart, bool noAirScrub);

// The starting guess of a cold start (no pressure kept since set-up or clearPressure): the liquid runs of
// every column that rest on a solid or a closed side take the hydrostatic pressure of gravity's z component
// over one substep. A solve started from 0 needs hundreds of sweeps to carry the surface's pressure to the
// floor of a deep layer; the layer would fall meanwhile, packing its particles, and never rise again.
void seedHydrostaticPressure(const MacGrid& m, const GridP& g, int openSides, float gravityZ, float subDt);

// solverKind 1: Jacobi-preconditioned conjugate gradient of at most max(1, iterations) iterations, or
// Jacobi sweeps when its work arrays cannot be had; any other kind: max(1, iterations) Jacobi sweeps.
// Returns the iterations used. The Jacobi sweeps run over the listed cells and exchange m.pressure and
// m.pressureAlt; both end at 0 off the liquid cells.
int solvePressure(MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid, int openSides,
                  int solverKind, int iterations);
int conjugateGradient(const MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid,
                      int openSides, int maxIterations);
// The sweeps run as two Chebyshev runs of half the count each (a half-weighted sweep first for an odd
// count), for the radius of the deepest column run of liquid cells (jacobiRadiusForDepth) capped at
// chebyshevRadiusLimit; when the depth cannot be read back they stay unweighted. Every mode of the error
// ends multiplied by a factor in [0, 1], so a solve never amplifies what the last one left.
int jacobiSweeps(MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid, int openSides,
                 int sweeps);
// The spectral radius of an unweighted Jacobi sweep over a layer `depth` cells deep with air above and a
// floor below: its slowest mode is uniform across the layer and a quarter wave from floor to surface. 0
// for no depth.
double jacobiRadiusForDepth(int depth);
// The largest radius whose Chebyshev weights over `sweeps` sweeps still reduce every mode within it to a
// seventh (T_sweeps(1 / radius) = 7); 0 for no sweeps.
double chebyshevRadiusLimit(int sweeps);

// kProject: interior faces between two non-solid cells, one of them liquid, lose the pressure gradient.
void subtractPressureGradient(const MacGrid& m, const GridP& g, const LiquidCellList& liquid);
// kProjectOpen, when a side is open: boundary faces of liquid cells see pressure 0 outside.
void subtractOpenSideGradient(const MacGrid& m, const GridP& g, int openSides);
// Largest |b - A p| / h^2 over liquid cells (kMaxResidual); -1 when its word cannot be allocated or read.
float measureMaxResidual(const MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid,
                         int openSides);

// Steps of one substep from the density to the projected, bounded faces: density, factor, the liquid-cell
// list, divergence, warm start (seeded hydrostatic on a cold start), solve, gradient subtraction, residual,
// walls and solid faces. Records iterations and residual. The volume correction runs on cellTime's clock.
void projectSubstep(SolverState& s, const StepParams& params, float subDt, float cellTime, bool coldStart);

} // namespace FluidCuda
