// The frame step's schedule: the CFL substep count from the fastest particle, the spray speed, the
// warm-start rescale, the step seed and the optional per-particle arrays the step asks for.
#include "solver/step/frame_step.h"

#include "solver/core/device_memory.h"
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

int substepCount(const StepParams& p, float cellSize, float maxSpeed) {
    const int minSub = std::max(1, p.minSubsteps);
    if (!(p.cfl > 0.001f)) return minSub;
    const int maxSub = std::min(std::max(p.maxSubsteps, minSub), kMaxCflSubsteps);
    const float speed = std::max(sanitizedSpeed(maxSpeed), sanitizedSpeed(p.colliderSpeed));
    const float raw = speed * p.dt / (cellSize * p.cfl) + 0.999f;
    // Clamped as a float first: the count of a huge speed does not fit an int (NaN gives 0).
    const int n = raw >= static_cast<float>(maxSub) ? maxSub : (raw >= 1.0f ? static_cast<int>(raw) : 0);
    return std::clamp(n, minSub, maxSub);
}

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
        keepOptionalChannel(pool.apic, &pool.apicSwap, pool.apicSlots, pool.capacity, 9, apic && live);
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
