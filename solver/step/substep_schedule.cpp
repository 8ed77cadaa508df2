// The frame step's schedule: the CFL substep count from the fastest particle, the spray speed, the
// warm-start rescale, the step seed and the optional per-particle arrays the step asks for.
#include "solver/step/frame_step.h"

#include "solver/core/device_memory.h"
#include "solver/core/event_log.h"
#include "solver/core/liquid_scales.h"
#include "solver/core/step_params.h"
#include "solver/solver.h"
#include "solver/transfer/transfer.h"

#include <algorithm>
#include <cmath>

namespace FluidCuda {
namespace {

constexpr int kMaxCflSubsteps = 64;

// wanted: the array (and its swap, when the channel has one) holds capacity slots, zeroed when it had to
// be (re)made; otherwise both are freed. A failed allocation frees both and clears the error.
bool keepOptionalChannel(float*& array, float** swap, int& slots, int capacity, long long floatsPerSlot,
                         bool wanted) {
    const bool present = array && (!swap || *swap);
    if (wanted && present && slots >= capacity) return true;
    deviceFree(array);
    if (swap) deviceFree(*swap);
    slots = 0;
    if (!wanted) return false;
    const long long count = floatsPerSlot * capacity;
    const auto madeZeroed = [count](float*& a) {
        return deviceAlloc(a, count) == cudaSuccess && deviceZero(a, count) == cudaSuccess;
    };
    if (!madeZeroed(array) || (swap && !madeZeroed(*swap))) {
        deviceFree(array);
        if (swap) deviceFree(*swap);
        cudaGetLastError();
        return false;
    }
    slots = capacity;
    return true;
}

} // namespace

float sanitizedSpeed(float speed) {
    return speed >= 0.0f && speed <= 1e12f ? speed : 0.0f;
}

float stepGravity(const StepParams& p) {
    float squared = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float g = p.gravityVector[axis] + p.frameAcceleration[axis];
        squared += g * g;
    }
    return std::sqrt(squared);
}

float stepCellTime(const StepParams& p, float cellSize) {
    return cellTimeOf(cellSize, stepGravity(p));
}

int stableSubstepCount(float dt, float cellTime) {
    const float raw = dt / (kLongestSubstepInCellTimes * cellTime);
    return raw >= static_cast<float>(kMaxCflSubsteps) ? kMaxCflSubsteps
                                                      : std::max(1, static_cast<int>(std::ceil(raw)));
}

int cflSubstepCount(const StepParams& p, float cellSize, float maxSpeed) {
    const float speed = std::max(sanitizedSpeed(maxSpeed), sanitizedSpeed(p.colliderSpeed));
    const float raw = speed * p.dt / (cellSize * p.cfl) + 0.999f;
    // Clamped as a float first: the count of a huge speed does not fit an int (NaN gives 0).
    const float most = static_cast<float>(kMaxCflSubsteps);
    return raw >= most ? kMaxCflSubsteps : (raw >= 1.0f ? static_cast<int>(raw) : 0);
}

int substepCount(const StepParams& p, float cellSize, float maxSpeed) {
    const int minSub = std::max(1, p.minSubsteps);
    if (!(p.cfl > 0.001f)) return minSub;
    const int maxSub = std::min(std::max(p.maxSubsteps, minSub), kMaxCflSubsteps);
    const int stable = stableSubstepCount(p.dt, stepCellTime(p, cellSize));
    return std::clamp(std::max(cflSubstepCount(p, cellSize, maxSpeed), stable), minSub, maxSub);
}

namespace {

// Says once per count asked for when the settings hold the substeps below what the liquid needs: with the
// CFL on, when its count or the stable count passes Max substeps; with it off, when the fixed count is below
// the stable count. The liquid then lags behind its fastest parts or, below the stable count, boils.
void tellSubstepShortfall(SolverStatistics& stats, const StepParams& p, float cellSize, float maxSpeed,
                          int used) {
    const int stable = stableSubstepCount(p.dt, stepCellTime(p, cellSize));
    const int cfl = p.cfl > 0.001f ? cflSubstepCount(p, cellSize, maxSpeed) : 0;
    const int asked = std::max(stable, cfl);
    if (asked <= used) return;
    if (stats.substepShortfallTold == asked) return;
    stats.substepShortfallTold = asked;
    if (stable > used)
        logEvent(
            kEventWarn, "step",
            "cells of %.3g units under gravity %.4g need %d substeps a frame to stay stable; the substep "
            "settings allow %d, so still liquid may boil",
            double(cellSize), double(stepGravity(p)), stable, used);
    else
        logEvent(kEventWarn, "step",
                 "the fastest liquid (%.4g units/s) needs %d substeps a frame at CFL %.3g; Max substeps "
                 "allows %d, "
                 "so it lags behind",
                 double(std::max(sanitizedSpeed(maxSpeed), sanitizedSpeed(p.colliderSpeed))), cfl,
                 double(p.cfl), used);
}

} // namespace

void updateSpraySpeed(SolverStatistics& stats, float factor, float maxSpeed) {
    float base = 0.0f;
    if (factor > 0.001f) {
        if (stats.spraySpeedMeasured > 1e-4f)
            base = stats.spraySpeedMeasured;
        else if (0.25f * maxSpeed > 1e-4f)
            base = 0.25f * maxSpeed;
    }
    if (base <= 0.0f) {
        stats.spraySpeedUsed = 0.0f;
        return;
    }
    const float target = factor * base;
    const float smoothed = stats.spraySpeedSmoothed;
    stats.spraySpeedSmoothed = smoothed > 0.0f ? smoothed + 0.15f * (target - smoothed) : target;
    stats.spraySpeedUsed = stats.spraySpeedSmoothed;
}

void rescaleWarmStart(SolverState& s, float kickDt) {
    const float last = s.stats.lastKickDt;
    if (last > 1e-9f && std::fabs(last - kickDt) > kickDt * 1e-9f)
        scaleFloats(s.grid.pressure, cellCountOf(s.config.grid), std::clamp(kickDt / last, 0.25f, 4.0f));
    s.stats.lastKickDt = kickDt;
}

void keepOptionalParticleArrays(SolverState& s, bool deformation, bool apic) {
    ParticlePool& pool = s.pool;
    const bool live = pool.live > 0;
    pool.deformationValid =
        keepOptionalChannel(pool.deformation, &pool.deformationSwap, pool.deformationSlots, pool.capacity, 12,
                            deformation && live);
    pool.apicValid =
        keepOptionalChannel(pool.apic, nullptr, pool.apicSlots, pool.capacity, 9, apic && live);
}

StepSchedule scheduleStep(SolverState& s, const StepParams& p) {
    SolverStatistics& stats = s.stats;
    stats.lastFrameDt = p.dt;
    float maxSpeed = 0.0f;
    if (p.cfl > 0.001f) {
        maxSpeed = sanitizedSpeed(measureMaxSpeed(s.pool, s.words.maxSpeed));
        updateSpraySpeed(stats, s.tunables.spraySpeedFactor, maxSpeed);
    }
    StepSchedule schedule;
    schedule.substeps = substepCount(p, s.config.grid.h, maxSpeed);
    schedule.cellTime = stepCellTime(p, s.config.grid.h);
    tellSubstepShortfall(stats, p, s.config.grid.h, maxSpeed, schedule.substeps);
    stats.substepsUsed = schedule.substeps;
    schedule.subDt = p.dt / static_cast<float>(schedule.substeps);
    schedule.coldPressure = !(stats.lastSubDt > 1e-9f);
    schedule.firstKickDt = 0.5f * ((schedule.coldPressure ? 0.0f : stats.lastSubDt) + schedule.subDt);
    stats.lastSubDt = schedule.subDt;
    schedule.seed = (stats.frameSeed + 17u) * 0x9e3779b1u;
    ++stats.frameSeed;

    if (s.words.ventWord) deviceZero(s.words.ventWord, 1);
    if (s.words.volumeCorrection) deviceZero(s.words.volumeCorrection, 2);
    recordTiming(s, 0);
    schedule.substepsToRun = p.singleSubstep ? 1 : schedule.substeps;
    keepOptionalParticleArrays(s, p.carryDeformation != 0, p.apic != 0);
    recordTiming(s, 2);
    return schedule;
}

} // namespace FluidCuda

void restartStepHistory() {
    FluidCuda::restartRunCounters(FluidCuda::g_solver.stats);
    clearPressure();
}
