// The liquid's own clock, and the rates of the solver's corrections on it. The corrections nudge particles
// or the velocity towards an even spacing and a steady volume; each acts at a rate per cell time, the time a
// gravity wave takes to cross a cell, sqrt(h / |g|), never by a share per substep. So a scene drawn in
// centimetres or in metres (every length and gravity scaled alike) moves the same, a scene at any cell size
// moves as the same scene in cells would, and more substeps converge rather than correct harder.
// The factors below were set where a substep of 1/60 s at 1-unit cells under 981 units/s^2 (0.52 cell times)
// gave the corrections their old share per substep.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cmath>

namespace FluidCuda {

// Seconds. Without gravity the cell time would be endless and the corrections would never act: it is held
// to a second, so a liquid in free fall or far from any gravity still evens out.
constexpr float kLongestCellTime = 1.0f;

// sqrt(h / |g|) for cells of `cellSize` scene units under `gravity` scene units per second squared.
__host__ __device__ __forceinline__ float cellTimeOf(float cellSize, float gravity) {
    const float t = gravity > 0.0f ? sqrtf(cellSize / gravity) : kLongestCellTime;
    return fminf(t, kLongestCellTime);
}

// The surface moves with its particles and the pressure answers at the next substep, so a wave two cells
// long (the grid's shortest, angular frequency sqrt(pi g / h)) is stepped explicitly: a substep longer than
// 2 / that frequency, 1.13 cell times, lets it grow without bound and a still pool boils. The schedule keeps
// substeps to this many cell times, leaving room for the corrections' own response.
constexpr float kLongestSubstepInCellTimes = 0.7f;

// A response to an excess over the rest density that rises from 0 to 1 over `span` (in rest densities) and
// stays at 1: small on the few per cent by which a resting liquid's counts scatter, whole on a real clump.
__host__ __device__ __forceinline__ float softExcess(float excess, float span) {
    return fminf(fmaxf(excess / span, 0.0f), 1.0f);
}

// Separation: where the smoothed density is above the rest density, a particle moves down its gradient (in
// rest densities per cell) by sepStrength times this many cells per cell time, in full once the excess
// reaches kSeparationSoftSpan. Cohesion pulls particles at sparse surfaces (below kSparseDensity) up the
// gradient by cohesion times kCohesionCells, scaled by how far below it they are; cohesive grains pull by
// grainCohesion times kGrainCohesionCells.
constexpr float kSeparationCells = 0.23f;
constexpr float kSeparationSoftSpan = 0.2f;
constexpr float kCohesionCells = 0.096f;
constexpr float kGrainCohesionCells = 0.115f;
constexpr float kSparseDensity = 0.3f;

// The volume correction asks the pressure solve for a divergence of volumeStiff times this share of a cell's
// density excess per cell time, in full once the excess reaches kVolumeCorrectionSoftSpan, at most
// kVolumeCorrectionCap cells' volume per cell time and never more than the excess itself within one substep.
constexpr float kVolumeCorrectionShare = 1.92f;
constexpr float kVolumeCorrectionSoftSpan = 0.15f;
constexpr float kVolumeCorrectionCap = 0.3f;

// Rest calm: a particle slower than kCalmSpeed cells per cell time loses its horizontal speed at up to
// kCalmRate per cell time, so a pool at rest does not creep sideways on the noise of its own spacing.
constexpr float kCalmSpeed = 0.016f;
constexpr float kCalmRate = 0.064f;

// The settle ramp after a fill: every particle is held under kSettleStartSpeed cells per cell time, the
// limit rising by kSettleSpeedRise of those every cell time, so a fill that starts out of balance settles
// without a burst, at the same share of the liquid's own pace at any cell size.
constexpr float kSettleStartSpeed = 1.44f;
constexpr float kSettleSpeedRise = 2.29f;

// The settle limit `elapsed` seconds into a frame whose start had the limit `frameStart` (0: no ramp), for
// cells of `cell` units and a cell time of `cellTime`: it rises within the frame as it does from frame to
// frame. Held at the frame's start for a whole frame, it capped a blob falling from rest in its first frame
// wherever a frame is longer than 1.44 cell times (cells under half a unit at 30 frames a second): a free
// fall gains a cell per cell time every cell time, the limit 2.29.
inline float settleLimitAt(float frameStart, float cell, float cellTime, float elapsed) {
    return frameStart > 0.0f ? frameStart + kSettleSpeedRise * cell / (cellTime * cellTime) * elapsed : 0.0f;
}

} // namespace FluidCuda
