// The foam presets: eleven complete whitewater looks (the names are the Foam preset list's), each a set of
// emission, lifetime, binding, lace and spray values applied by APPLY FOAM PRESET.
#pragma once

#include <windows.h>

#include <cstdint>

inline constexpr int kFoamPresetCount = 11;

struct FoamPreset {
    float wwRate, foamPerParticle, wwThresh, foamLife, foamBind, foamBindRadius, surfaceFoamCohesion,
        foamClumping, foamPattern, foamStringy, foamSurfaceLock, foamLaceFade, foamLaceSharpen,
        foamFilamentTear;
    float emitSpeedWeight, emitChurnWeight, emitConvergeWeight, emitWaveEdgeWeight;
    std::int32_t foamSpawn;
    std::int32_t splashOn, bubbleOn; // non-zero: on
    std::int32_t mistSpawn;          // the mist system is on above 0
    float sprayAirTurb, mistLife, foamBand;
    std::int32_t foamDepth;
};

// Preset `index` (0..10).
const FoamPreset& foamPreset(int index);

// APPLY FOAM PRESET: the stored selection's preset (the first when the selection names none) with the
// whitewater systems it needs turned on; the panel shows the new values and the fluid objects are told.
void applyFoamPreset(HWND panel);
