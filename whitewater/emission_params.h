// EmitParams: what the whitewater emitters read besides the liquid particles, filled once per step by the
// host side of the emission from the step record and the solver's grids.
#pragma once

#include "whitewater/whitewater_records.h"

#include <cstdint>

namespace FluidCuda::whitewater {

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
    float* foamMap; // only with oceanFoamField, else null
    std::int32_t* sprayCounter;
    float carbonation;
    float seedRate;      // foam seeding
    float fireThreshold; // ember emission
    float viscosity;     // of the viscosity sweeps, cells^2 per second; damps foam, spray and mist births
};

} // namespace FluidCuda::whitewater
