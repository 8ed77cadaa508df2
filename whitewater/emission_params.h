// EmitParams: what the whitewater emitters read besides the liquid particles, filled once per step by the
// host side of the emission from the step record and the solver's grids.
#pragma once

#include "whitewater/whitewater_records.h"

#include <cstdint>

namespace FluidCuda::whitewater {

// The ordered hand-out of births (ordered_births.cuh): the phase a launch runs and the per-run arrays of
// the liquid particles' runs.
enum class EmitPhase : int { Choose, Budget, Birth };

struct EmitRunArrays {
    std::int32_t* events;            // per run: particles chosen to emit
    std::int32_t* chosen;            // per run: bit k for its k-th particle chosen
    std::int32_t* births;            // per run: births wanted, then births within the budget
    const std::int32_t* eventStarts; // scan of events: the event index of each run's first chosen particle
    const std::int32_t* birthStarts; // scan of births: each run's first entry after the earlier emitters'
};

struct EmitParams {
    WWGrid grid;
    PoolSlots pool;
    const float4* positions; // liquid particles, w = temperature
    const float4* velocities;
    int live;
    float emissionRate; // wwRate
    float spraySpeed;   // S: the handed spray speed, or wwThresh when none
    float dt;
    std::uint32_t seed;
    std::int32_t* eventCounter;
    int budget;
    int foamOn, splashOn, mistOn;
    int splashSpawn;
    int foamSpawn;
    float foamSpawnSpread;
    float foamStreakSpacing, foamStreakLength;
    float emitSpeedWeight, emitChurnWeight, emitConvergeWeight, emitWaveEdgeWeight;
    int mistSpawn;
    int deepBubbles;
    const float* foamMap;                // only with oceanFoamField, else null; read as the step found it
    unsigned long long* foamMapDeposits; // the emission's deposits into foamMap, fixed point, or null
    std::int32_t* sprayCounter;
    float carbonation;
    float seedRate;      // foam seeding
    float fireThreshold; // ember emission
    float viscosity;     // of the viscosity sweeps, cells^2 per second; damps foam, spray and mist births
    EmitPhase phase;
    EmitRunArrays runs;
};

} // namespace FluidCuda::whitewater
