// The pieces of the frame step: the CFL substep schedule, the spray speed, the warm-start rescale, the
// optional particle arrays, the timing events and the end-of-step error report. stepFrame (solver.h) runs
// them.
#pragma once

#include "solver/core/solver_state.h"

#include <cstdint>

struct StepParams;

namespace FluidCuda {

// What the schedule decided for one frame step.
struct StepSchedule {
    int substeps;      // n: the CFL count, stored as the substeps used
    int substepsToRun; // 1 in single-substep mode, else n
    float subDt;       // dt / n, also in single-substep mode
    float cellTime; // seconds a gravity wave takes to cross a cell (liquid_scales.h): the corrections' clock
    bool coldPressure; // no pressure kept: the first step after set-up or clearPressure
    // The body accelerations' kick in substep 0: the mean of the last substep's length and this one's, half
    // a substep on a cold start. A particle's velocity is its move's, half a substep ahead of its
    // position (a leapfrog), so a falling body falls g t^2 / 2 whatever substep lengths the CFL count picks;
    // a kick of a whole substep would set it a growing half-step's speed ahead. Later substeps kick subDt.
    float firstKickDt;
    std::uint32_t seed;
};

// A measured or given speed that is not a number, negative or above 1e12 counts as 0.
float sanitizedSpeed(float speed);
// The size of the body accelerations a step applies (gravity and the domain's own), scene units / s^2.
float stepGravity(const StepParams& params);
// The cell time of a step: under those accelerations.
float stepCellTime(const StepParams& params, float cellSize);
// The CFL count of the faster of the particles' maximum speed and the collider speed, at most 64.
int cflSubstepCount(const StepParams& params, float cellSize, float maxSpeed);
// The fewest substeps of dt that keep each within kLongestSubstepInCellTimes cell times (at most 64).
int stableSubstepCount(float dt, float cellTime);
// The substep count for the frame: with cfl above 0.001 the larger of the CFL count of the faster of the
// particles' maximum speed and the collider speed, and the stable count, clamped to [max(1, minSubsteps),
// min(max(maxSubsteps, min), 64)]; otherwise max(1, minSubsteps) without an upper bound.
int substepCount(const StepParams& params, float cellSize, float maxSpeed);
// The spray speed handed to the whitewater passes, smoothed over steps (cfl above 0.001 only).
void updateSpraySpeed(SolverStatistics& stats, float factor, float maxSpeed);
// When the body accelerations' kick changes, the kept pressure, which held the last one, follows it by
// clamp(kickDt / last, 0.25, 4); after a cold start there is nothing to follow.
void rescaleWarmStart(SolverState& s, float kickDt);
// Keeps the deformation gradient (with its swap) and the APIC matrices at pool capacity while the step
// asks for them, frees them otherwise; each becomes valid only when it exists.
void keepOptionalParticleArrays(SolverState& s, bool deformation, bool apic);
// Schedule steps before any grid work; records timing events 0 and 2.
StepSchedule scheduleStep(SolverState& s, const StepParams& params);

void recordTiming(const SolverState& s, int event);
// Waits for event 1 and stores total, substep, whitewater and post-pass milliseconds; a sub-time below 0
// or above 1.05 x total + 1 ms is discarded.
void measureStepTimings(SolverState& s);
// The pending CUDA error after a step: logged once under "cuda"; a device-loss code stops every later step.
// Clears the error and returns whether there was none.
bool reportStepErrors(SolverState& s);

} // namespace FluidCuda
