// The built-in presets' values, written once. Every write names its settings field, so a misspelt field
// fails the build, and a whole-number field refuses a fraction at compile time.
#include "editor/presets/builtin_preset_values.h"

#include "settings/settings_record.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Builds one write at compile time and checks it. Being consteval, every call is a constant
// expression, so reaching a throw makes the build fail rather than the program. The value stays a
// double and is narrowed only when applied, and the offset is stored in 32 bits.
template <class Field> consteval PresetWrite presetWrite(std::size_t offset, double value) {
    // The branch is picked from the field's declared type, not from the literal, so KFX_SET(cfl,
    // 1) on a float field is a Float write of 1.0.
    if constexpr (std::is_same_v<Field, float>) {
        return {uint32_t(offset), PresetFieldType::Float, value};
    } else if constexpr (std::is_same_v<Field, int32_t>) {
        // Round-trips the value through int32 and compares. For example, 4000000 gives back
        // 4000000 and passes, while 2.5 gives back 2.0 and stops the build. A value outside
        // int32's range also stops it, because that conversion is not allowed in a constant
        // expression.
        if (value != double(int32_t(value))) throw "an integer setting takes a whole number";
        // The value is kept as a whole-number double, so the later int32 conversion in
        // applyPresetWrites is exact.
        return {uint32_t(offset), PresetFieldType::Int32, value};
    } else {
        // Any field that is not float, int32_t or uint8_t, for example a double or int16_t
        // setting, fails here with this message. Presets can only name fields of these three
        // types.
        static_assert(std::is_same_v<Field, uint8_t>, "presets write float, integer and yes/no settings");
        // Accepts exactly 0 or 1. A yes/no field written as 2 or 0.5 stops the build.
        if (value != 0.0 && value != 1.0) throw "a yes/no setting takes 0 or 1";
        // Byte writes keep 0.0 or 1.0 here, and applyPresetWrites turns them into the stored byte.
        return {uint32_t(offset), PresetFieldType::Byte, value};
    }
}

// The subscript expression in KFX_SET_AT yields an lvalue reference such as float&, and any const
// would also spoil the std::is_same_v checks. Stripping reference and cv qualifiers lets
// presetWrite compare against the plain types.
template <class Member> using FieldType = std::remove_cvref_t<Member>;

} // namespace

// Expands to presetWrite with the field's type and byte offset in SimSettings. A misspelt field
// fails in both decltype and offsetof, and std::declval keeps the expression unevaluated, so no
// SimSettings object is needed.
#define KFX_SET(field, value)                                                                                \
    presetWrite<FieldType<decltype(std::declval<SimSettings&>().field)>>(offsetof(SimSettings, field), value)
// Writes one array element. The offset is the array's offset plus element times one element's
// size. For example, channelRampMax element 1 lands one element past offsetof(SimSettings,
// channelRampMax), and element 0 at the array's own offset.
#define KFX_SET_AT(field, element, value)                                                                    \
    presetWrite<FieldType<decltype(std::declval<SimSettings&>().field[0])>>(                                 \
        offsetof(SimSettings, field) + (element) * sizeof(SimSettings::field[0]), value)

namespace {

// clang-format off
constexpr PresetWrite kPresetBase[] = {
    KFX_SET(domX, 150), KFX_SET(domY, 150), KFX_SET(domZ, 120), KFX_SET(resolution, 96),
    KFX_SET(maxParticles, 4000000), KFX_SET(fillHeight, 0.3), KFX_SET(gravity, -981),
    KFX_SET(flipRatio, 0.94), KFX_SET(substeps, 3), KFX_SET(maxSubsteps, 12), KFX_SET(cfl, 1),
    KFX_SET(rk2, 1), KFX_SET(viscosity, 0), KFX_SET(viscIters, 2), KFX_SET(damping, 0.02),
    KFX_SET(pressureIters, 80), KFX_SET(timeScale, 1), KFX_SET(wwEnable, 1), KFX_SET(wwRate, 2),
    KFX_SET(wwThresh, 55), KFX_SET(wwMax, 300000), KFX_SET(foamLife, 3), KFX_SET(sprayLife, 1),
    KFX_SET(bubbleLife, 2), KFX_SET(foamStreakSpacing, 2.5), KFX_SET(foamStreakLength, 2),
    KFX_SET(buoyancy, 350), KFX_SET(airDrag, 1.2), KFX_SET(volumeStiff, 0.7), KFX_SET(sepStrength, 0.25),
    KFX_SET(emitRate, 25), KFX_SET(emitSpeed, 150), KFX_SET(windX, 0), KFX_SET(windY, 0), KFX_SET(vortex, 0),
    KFX_SET(turbulence, 0), KFX_SET(cohesion, 0.35), KFX_SET(waveMode, 0), KFX_SET(waveAmp, 0),
    KFX_SET(waveDirection, 0), KFX_SET(waveSpacing, 200), KFX_SET(waveFreq, 0.6), KFX_SET(temperatureOn, 0),
    KFX_SET(surfaceCooling, 0.06), KFX_SET(coreCooling, 0.006), KFX_SET(heatConduction, 2),
    KFX_SET(coldRigidity, 0.85), KFX_SET(strandStretch, 0.5), KFX_SET(strandTear, 0.1),
    KFX_SET(granularOn, 0), KFX_SET(yieldStress, 8), KFX_SET(grainCohesion, 0.6), KFX_SET(splashSpawn, 2),
    KFX_SET(foamSpawn, 8), KFX_SET(foamSpawnSpread, 0.12), KFX_SET(emitSpeedWeight, 0.5),
    KFX_SET(emitChurnWeight, 1.2), KFX_SET(emitConvergeWeight, 1.3), KFX_SET(emitWaveEdgeWeight, 0.9),
    KFX_SET(mistSpawn, 4), KFX_SET(mistLife, 1), KFX_SET(sandBed, 0), KFX_SET(sandDepthPercent, 22),
    KFX_SET(showFluidPoints, 0), KFX_SET(deepBubbles, 1), KFX_SET(fluidDotShape, 0), KFX_SET(wwDotShape, 0),
    KFX_SET(oceanFoamField, 1), KFX_SET(foamLaceSharpen, 0.4), KFX_SET(fireOn, 0),
    KFX_SET(fireTemperature, 0.8), KFX_SET(emberLife, 1.2), KFX_SET(smokeLife, 5), KFX_SET(spareA, 90),
    KFX_SET(spareB, 0.9), KFX_SET(spareC, 3), KFX_SET(noWarmStart, 0), KFX_SET(noAirScrub, 0),
    KFX_SET(noRestCalm, 0), KFX_SET(legacyViscosity, 0), KFX_SET(noSettleRamp, 0),
    KFX_SET(noVolumeCorrection, 0), KFX_SET(noSeparation, 0), KFX_SET(colorByTemperature, 0),
    KFX_SET(pointDisplay, 0), KFX_SET(debugChannel, 0), KFX_SET(particlesPerVoxel, 8), KFX_SET(openNegX, 0),
    KFX_SET(openPosX, 0), KFX_SET(openNegY, 0), KFX_SET(openPosY, 0), KFX_SET(openNegZ, 0),
    KFX_SET(openPosZ, 0), KFX_SET(colFriction, 0.15), KFX_SET(colBounce, 0), KFX_SET(sceneScale, 1),
    KFX_SET(displayMax, 300000), KFX_SET(cloudCeiling, 0), KFX_SET(particleSize, 0.55), KFX_SET(wwSize, 0.35),
    KFX_SET(colorBySpeed, 1), KFX_SET(showWW, 1), KFX_SET(meshInViewport, 0), KFX_SET(surfaceMesh, 1),
    KFX_SET(meshIsoLevel, 1), KFX_SET(meshSplatRadius, 2.8), KFX_SET(meshMode, 1), KFX_SET(meshDetail, 1.25),
    KFX_SET(meshSmooth, 6), KFX_SET(meshWeld, 1), KFX_SET(meshColorMode, 2), KFX_SET(meshFoamLayer, 0),
    KFX_SET(meshFoamIso, 0.45), KFX_SET(meshFoamRadius, 1.3), KFX_SET(meshFoamDetail, 2),
    KFX_SET(meshMicroAmp, 0.25), KFX_SET(meshMicroScale, 6), KFX_SET(meshAniso, 0.8), KFX_SET(capWave, 0),
    KFX_SET(foamErosion, 0.45), KFX_SET(narrowBand, 0), KFX_SET(bandWidth, 3),
    KFX_SET(ramCacheClearRequest, 1), KFX_SET(resetRequest, 1), KFX_SET(sleepThreshold, 0),
    KFX_SET(wakeTolerance, 8), KFX_SET(burnRate, 0.15), KFX_SET(heatRelease, 0.6), KFX_SET(foamLaceFade, 0.9),
    KFX_SET(foamFilamentTear, 6), KFX_SET(rampWhitePoint, 0.92), KFX_SET(rampBias, 0.6),
    KFX_SET(rampManual, 1), KFX_SET(rampMinVelocity, 0), KFX_SET(rampMaxVelocity, 200),
    KFX_SET(rampJitter, 0.08), KFX_SET_AT(channelRampMin, 0, 0), KFX_SET_AT(channelRampMin, 1, 0),
    KFX_SET_AT(channelRampMax, 0, 260), KFX_SET_AT(channelRampMax, 1, 1), KFX_SET(rankColour, 0),
    KFX_SET(meshThinScale, 0.4), KFX_SET(clustering, 0), KFX_SET(channelRamp, 0), KFX_SET(renderMax, 0),
    KFX_SET(flatMode, 0), KFX_SET(dotCloud, 0), KFX_SET(emitterOnly, 0), KFX_SET(foamBind, 0.6),
    KFX_SET(foamBindRadius, 2.5), KFX_SET(ww2Preview, 1), KFX_SET(sprayAirTurb, 0.7),
    KFX_SET(psRenderMult, 1), KFX_SET(psFoamSize, 1), KFX_SET(psSpraySize, 0.7), KFX_SET(psBubbleSize, 1.3),
    KFX_SET(psMistSize, 0.45), KFX_SET(psFoamShape, 3), KFX_SET(psSprayShape, 3), KFX_SET(psBubbleShape, 2),
    KFX_SET(psMistShape, 3), KFX_SET(psSizeVar, 0.35), KFX_SET(psSizeAge, 0),
};

// Wet-sand and bed values of 0 or neutral rates. These match the values HONEY, CHOCOLATE and GLASS
// OF WATER write explicitly (bedDrag 0, grainWettingRate 3, grainDryingRate 0.4).
constexpr PresetWrite kClosingStep1[] = {
    KFX_SET(wetSandDarkens, 0), KFX_SET(grainDryingRate, 0.4), KFX_SET(wetSandGrip, 0),
    KFX_SET(grainWettingRate, 3), KFX_SET(bedDrag, 0),
};

// Zeroes the three Drucker–Prager companions that SAND, WATER + SAND and SNOW set non-zero, for
// example internalFriction 33, 25 and 43.
constexpr PresetWrite kClosingStep2[] = {
    KFX_SET(carryDeformation, 0), KFX_SET(compactionHardening, 0), KFX_SET(internalFriction, 0),
};

// colorByTemperature 0 and oceanFoamField 1 repeat the base values that LAVA, WATER + LAVA, HONEY
// and the granular looks change. showWetMap does not appear in the base at all.
constexpr PresetWrite kClosingStep3[] = {
    KFX_SET(colorByTemperature, 0), KFX_SET(oceanFoamField, 1), KFX_SET(showWetMap, 0),
};

// Puts back the base's velocity colouring (rampManual 1, meshColorMode 2, colorBySpeed 1) that
// LAVA and WATER + LAVA switch to 0, 1 and 0.
constexpr PresetWrite kClosingStep4[] = {
    KFX_SET(rampManual, 1), KFX_SET(rampMinVelocity, 0), KFX_SET(meshColorMode, 2), KFX_SET(colorBySpeed, 1),
};

// rampWhitePoint 0.92 matches the base, but rampBias 1 differs from the base's 0.6, and the base
// does not write apic.
constexpr PresetWrite kClosingStep5[] = {
    KFX_SET(apic, 1), KFX_SET(rampWhitePoint, 0.92), KFX_SET(rampBias, 1),
};

// WATER (tank / pour)
constexpr PresetWrite kWater[] = {
    KFX_SET(wwMax, 300000), KFX_SET(foamSpawn, 6), KFX_SET(rampMaxVelocity, 200), KFX_SET(rampJitter, 0),
    KFX_SET(foamClimbsLace, 0.5), KFX_SET(mistAirTurb, 0.5), KFX_SET(mistDrag, 0),
    KFX_SET(foamBindSurfaceOnly, 1),
};

// GLASS OF WATER (small, high-res)
constexpr PresetWrite kGlassOfWater[] = {
    KFX_SET(domX, 24), KFX_SET(domY, 24), KFX_SET(domZ, 32), KFX_SET(resolution, 112),
    KFX_SET(fillHeight, 0.5), KFX_SET(flipRatio, 0.92), KFX_SET(maxSubsteps, 24), KFX_SET(cfl, 1),
    KFX_SET(damping, 0.06), KFX_SET(wwRate, 0.5), KFX_SET(wwThresh, 85), KFX_SET(wwMax, 200000),
    KFX_SET(foamLife, 1.2), KFX_SET(sprayLife, 0.4), KFX_SET(bubbleLife, 3), KFX_SET(foamStreakSpacing, 0.8),
    KFX_SET(foamStreakLength, 1.4), KFX_SET(buoyancy, 300), KFX_SET(airDrag, 2.5), KFX_SET(volumeStiff, 0.85),
    KFX_SET(emitRate, 20), KFX_SET(emitSpeed, 60), KFX_SET(cohesion, 0.55), KFX_SET(waveSpacing, 20),
    KFX_SET(waveFreq, 1.2), KFX_SET(splashSpawn, 0), KFX_SET(foamSpawn, 3), KFX_SET(foamSpawnSpread, 0.08),
    KFX_SET(emitSpeedWeight, 0.4), KFX_SET(emitChurnWeight, 0.8), KFX_SET(emitConvergeWeight, 1.4),
    KFX_SET(emitWaveEdgeWeight, 0.8), KFX_SET(mistSpawn, 0), KFX_SET(mistLife, 0.4), KFX_SET(wwDotShape, 2),
    KFX_SET(oceanFoamField, 0), KFX_SET(foamLaceSharpen, 0.15), KFX_SET(colorByTemperature, 0),
    KFX_SET(colFriction, 0.05), KFX_SET(displayMax, 250000), KFX_SET(particleSize, 0.15),
    KFX_SET(wwSize, 0.1), KFX_SET(meshIsoLevel, 1.05), KFX_SET(meshSplatRadius, 2.6),
    KFX_SET(meshDetail, 2.5), KFX_SET(meshSmooth, 5), KFX_SET(meshMicroAmp, 0.05), KFX_SET(meshMicroScale, 2),
    KFX_SET(meshAniso, 0.85), KFX_SET(capWave, 1), KFX_SET(foamErosion, 0.8), KFX_SET(foamLaceFade, 1.8),
    KFX_SET(foamFilamentTear, 3), KFX_SET(rampMaxVelocity, 120), KFX_SET(rampJitter, 0),
    KFX_SET(meshThinScale, 0.35), KFX_SET(foamBind, 0.35), KFX_SET(foamBindRadius, 2),
    KFX_SET(sprayAirTurb, 0.2), KFX_SET(showWetMap, 0), KFX_SET(bedDrag, 0), KFX_SET(grainWettingRate, 3),
    KFX_SET(grainDryingRate, 0.4), KFX_SET(wetSandGrip, 0), KFX_SET(wetSandDarkens, 0),
    KFX_SET(carryDeformation, 0), KFX_SET(compactionHardening, 0), KFX_SET(internalFriction, 0),
    KFX_SET(foamClimbsLace, 0), KFX_SET(mistAirTurb, 0.3), KFX_SET(mistDrag, 0),
    KFX_SET(foamBindSurfaceOnly, 0),
};

// OCEAN (lacy foam rafts)
constexpr PresetWrite kOcean[] = {
    KFX_SET(domX, 1200), KFX_SET(domY, 1200), KFX_SET(domZ, 400), KFX_SET(resolution, 128),
    KFX_SET(fillHeight, 0.55), KFX_SET(maxSubsteps, 10), KFX_SET(cfl, 0.55), KFX_SET(damping, 0.03),
    KFX_SET(pressureIters, 260), KFX_SET(wwThresh, 0.35), KFX_SET(wwMax, 60000000), KFX_SET(foamLife, 22),
    KFX_SET(sprayLife, 1.4), KFX_SET(bubbleLife, 2.4), KFX_SET(foamStreakSpacing, 26),
    KFX_SET(foamStreakLength, 4), KFX_SET(airDrag, 1.4), KFX_SET(volumeStiff, 0.75), KFX_SET(turbulence, 35),
    KFX_SET(waveMode, 5), KFX_SET(waveAmp, 130), KFX_SET(waveSpacing, 420), KFX_SET(waveFreq, 0.5),
    KFX_SET(splashSpawn, 2), KFX_SET(foamSpawn, 40), KFX_SET(foamSpawnSpread, 0.08),
    KFX_SET(emitChurnWeight, 1), KFX_SET(emitConvergeWeight, 0.9), KFX_SET(emitWaveEdgeWeight, 1.6),
    KFX_SET(mistSpawn, 3), KFX_SET(mistLife, 1.6), KFX_SET(showFluidPoints, 1),
    KFX_SET(foamLaceSharpen, 0.65), KFX_SET(displayMax, 800000), KFX_SET(particleSize, 3.4),
    KFX_SET(wwSize, 3), KFX_SET(surfaceMesh, 0), KFX_SET(meshIsoLevel, 1.05), KFX_SET(meshSplatRadius, 2.8),
    KFX_SET(meshDetail, 1.6), KFX_SET(meshSmooth, 10), KFX_SET(meshMicroAmp, 0.6),
    KFX_SET(meshMicroScale, 14), KFX_SET(meshAniso, 0.85), KFX_SET(foamErosion, 0.35), KFX_SET(narrowBand, 1),
    KFX_SET(bandWidth, 5), KFX_SET(foamLaceFade, 0.2), KFX_SET(foamFilamentTear, 9),
    KFX_SET(rampMaxVelocity, 260), KFX_SET(rampJitter, 0), KFX_SET(meshThinScale, 0.45),
    KFX_SET(foamBind, 0.75), KFX_SET(foamBindRadius, 3.2), KFX_SET(sprayAirTurb, 0.9),
    KFX_SET(foamClumping, 1), KFX_SET(surfaceFoamCohesion, 1.2), KFX_SET(foamBand, 1.3),
    KFX_SET(foamDepth, 5), KFX_SET(foamPerParticle, 2.5), KFX_SET(foamPattern, 1.2),
    KFX_SET(foamPatternRadius, 22), KFX_SET(foamPatternSpeed, 2), KFX_SET(foamPatternVariation, 0.5),
    KFX_SET(foamStringy, 1), KFX_SET(foamSurfaceLock, 0.5), KFX_SET(autoFoamThreshold, 0),
    KFX_SET(whitewaterDrawn, 60000000), KFX_SET(bedDrag, 2), KFX_SET(grainWettingRate, 4),
    KFX_SET(grainDryingRate, 0.3), KFX_SET(wetSandGrip, 3), KFX_SET(wetSandDarkens, 0.45),
    KFX_SET(foamClimbsLace, 1), KFX_SET(mistAirTurb, 1.2), KFX_SET(mistDrag, 0),
    KFX_SET(foamBindSurfaceOnly, 1), KFX_SET(foamSeedRate, 0), KFX_SET(foamGrip, 3),
    KFX_SET(foamCoverage, 0.4),
};

// OCEAN 100M  (100M water + 100M foam, fits 24 GB)
constexpr PresetWrite kOcean100M[] = {
    KFX_SET(domX, 6000), KFX_SET(domY, 6000), KFX_SET(domZ, 1500), KFX_SET(resolution, 672),
    KFX_SET(maxParticles, 110000000), KFX_SET(fillHeight, 0.167), KFX_SET(flipRatio, 0.95),
    KFX_SET(substeps, 2), KFX_SET(maxSubsteps, 10), KFX_SET(cfl, 0.55), KFX_SET(damping, 0.02),
    KFX_SET(pressureIters, 260), KFX_SET(wwEnable, 1), KFX_SET(wwThresh, 0.35), KFX_SET(wwMax, 100000000),
    KFX_SET(foamLife, 22), KFX_SET(sprayLife, 1.4), KFX_SET(bubbleLife, 2.4), KFX_SET(foamStreakSpacing, 26),
    KFX_SET(foamStreakLength, 4), KFX_SET(airDrag, 1.4), KFX_SET(volumeStiff, 0.75), KFX_SET(waveMode, 5),
    KFX_SET(waveAmp, 90), KFX_SET(waveSpacing, 2200), KFX_SET(waveFreq, 0.45), KFX_SET(splashSpawn, 2),
    KFX_SET(foamSpawn, 40), KFX_SET(foamSpawnSpread, 0.08), KFX_SET(emitConvergeWeight, 0.9),
    KFX_SET(emitWaveEdgeWeight, 1.6), KFX_SET(mistSpawn, 3), KFX_SET(mistLife, 1.6),
    KFX_SET(foamLaceSharpen, 0.65), KFX_SET(particlesPerVoxel, 8), KFX_SET(displayMax, 2000000),
    KFX_SET(cloudCeiling, 2000000), KFX_SET(wwSize, 3), KFX_SET(surfaceMesh, 0), KFX_SET(meshDetail, 1.5),
    KFX_SET(foamErosion, 0.35), KFX_SET(narrowBand, 0), KFX_SET(bandWidth, 5), KFX_SET(foamLaceFade, 0.2),
    KFX_SET(foamFilamentTear, 9), KFX_SET(dotCloud, 1), KFX_SET(foamBind, 0.75), KFX_SET(foamBindRadius, 3.2),
    KFX_SET(sprayAirTurb, 0.9), KFX_SET(seaDetail, 8), KFX_SET(smallWaveStrength, 0.9),
    KFX_SET(waveDirSpread, 0.3), KFX_SET(crestSharpness, 0.85), KFX_SET(foamClumping, 1),
    KFX_SET(surfaceFoamCohesion, 1.2), KFX_SET(foamBand, 1.3), KFX_SET(foamDepth, 5),
    KFX_SET(foamPerParticle, 2.5), KFX_SET(foamPattern, 1.2), KFX_SET(foamPatternRadius, 26),
    KFX_SET(foamPatternSpeed, 2), KFX_SET(foamPatternVariation, 0.5), KFX_SET(foamStringy, 1),
    KFX_SET(foamSurfaceLock, 0.55), KFX_SET(autoFoamThreshold, 0), KFX_SET(whitewaterDrawn, 8000000),
    KFX_SET(poolGrow, 1), KFX_SET(foamSeedRate, 0), KFX_SET(foamGrip, 3), KFX_SET(foamCoverage, 0.4),
};

// TSUNAMI (huge, fast, violent)
constexpr PresetWrite kTsunami[] = {
    KFX_SET(domX, 2400), KFX_SET(domY, 1000), KFX_SET(domZ, 900), KFX_SET(resolution, 224),
    KFX_SET(maxParticles, 8000000), KFX_SET(fillHeight, 0.22), KFX_SET(flipRatio, 0.96), KFX_SET(substeps, 6),
    KFX_SET(maxSubsteps, 16), KFX_SET(cfl, 0.6), KFX_SET(damping, 0.02), KFX_SET(pressureIters, 140),
    KFX_SET(wwRate, 3), KFX_SET(wwThresh, 85), KFX_SET(wwMax, 1400000), KFX_SET(foamLife, 6),
    KFX_SET(sprayLife, 2), KFX_SET(bubbleLife, 3), KFX_SET(foamStreakSpacing, 9),
    KFX_SET(foamStreakLength, 7), KFX_SET(buoyancy, 500), KFX_SET(airDrag, 1.8), KFX_SET(volumeStiff, 0.9),
    KFX_SET(sepStrength, 0.3), KFX_SET(turbulence, 22), KFX_SET(cohesion, 0.25), KFX_SET(waveAmp, 200),
    KFX_SET(waveSpacing, 2000), KFX_SET(waveFreq, 0.22), KFX_SET(splashSpawn, 4), KFX_SET(foamSpawn, 8),
    KFX_SET(foamSpawnSpread, 0.18), KFX_SET(emitSpeedWeight, 0.6), KFX_SET(emitChurnWeight, 1.5),
    KFX_SET(emitConvergeWeight, 1.2), KFX_SET(emitWaveEdgeWeight, 1.6), KFX_SET(mistSpawn, 8),
    KFX_SET(mistLife, 2.2), KFX_SET(showFluidPoints, 1), KFX_SET(foamLaceSharpen, 0.45),
    KFX_SET(colFriction, 0.35), KFX_SET(displayMax, 1500000), KFX_SET(particleSize, 2.6), KFX_SET(wwSize, 2),
    KFX_SET(meshIsoLevel, 1.05), KFX_SET(meshSplatRadius, 2.8), KFX_SET(meshDetail, 1.5),
    KFX_SET(meshFoamRadius, 1.3), KFX_SET(meshFoamDetail, 2), KFX_SET(meshMicroAmp, 0),
    KFX_SET(meshMicroScale, 30), KFX_SET(meshAniso, 0.9), KFX_SET(foamErosion, 0.8), KFX_SET(narrowBand, 1),
    KFX_SET(bandWidth, 4), KFX_SET(foamLaceFade, 0.35), KFX_SET(foamFilamentTear, 8),
    KFX_SET(rampMaxVelocity, 450), KFX_SET(rampJitter, 0), KFX_SET_AT(channelRampMax, 0, 450),
    KFX_SET(foamBind, 0.65), KFX_SET(foamBindRadius, 3), KFX_SET(sprayAirTurb, 1.2), KFX_SET(bedDrag, 3.5),
    KFX_SET(grainWettingRate, 5), KFX_SET(grainDryingRate, 0.25), KFX_SET(wetSandGrip, 3.5),
    KFX_SET(wetSandDarkens, 0.5), KFX_SET(foamClimbsLace, 1.3), KFX_SET(mistAirTurb, 1.5),
    KFX_SET(mistDrag, 0), KFX_SET(foamBindSurfaceOnly, 1), KFX_SET(foamSeedRate, 0), KFX_SET(foamGrip, 3),
    KFX_SET(foamCoverage, 0.4),
};

// BEER (thick persistent head)
constexpr PresetWrite kBeer[] = {
    KFX_SET(domX, 20), KFX_SET(domY, 20), KFX_SET(domZ, 30), KFX_SET(maxParticles, 2000000),
    KFX_SET(fillHeight, 0.45), KFX_SET(flipRatio, 0.93), KFX_SET(substeps, 4), KFX_SET(maxSubsteps, 20),
    KFX_SET(cfl, 1), KFX_SET(viscosity, 2), KFX_SET(damping, 0.03), KFX_SET(pressureIters, 120),
    KFX_SET(foamOn, 1), KFX_SET(splashOn, 0), KFX_SET(bubbleOn, 1), KFX_SET(mistOn, 0), KFX_SET(wwRate, 4),
    KFX_SET(wwThresh, 12), KFX_SET(wwMax, 500000), KFX_SET(foamLife, 45), KFX_SET(sprayLife, 0.4),
    KFX_SET(bubbleLife, 5), KFX_SET(foamStreakSpacing, 0.5), KFX_SET(foamStreakLength, 1),
    KFX_SET(buoyancy, 60), KFX_SET(airDrag, 3), KFX_SET(volumeStiff, 0.8), KFX_SET(sepStrength, 0.22),
    KFX_SET(emitRate, 26), KFX_SET(emitSpeed, 120), KFX_SET(turbulence, 2), KFX_SET(cohesion, 0.3),
    KFX_SET(splashSpawn, 1), KFX_SET(foamSpawn, 14), KFX_SET(foamSpawnSpread, 0.08),
    KFX_SET(emitSpeedWeight, 0.4), KFX_SET(emitChurnWeight, 1.6), KFX_SET(emitConvergeWeight, 2),
    KFX_SET(emitWaveEdgeWeight, 1.4), KFX_SET(mistSpawn, 0), KFX_SET(mistLife, 1.2),
    KFX_SET(showFluidPoints, 1), KFX_SET(wwDotShape, 2), KFX_SET(foamLaceSharpen, 0.15),
    KFX_SET(colFriction, 0.05), KFX_SET(displayMax, 2000000), KFX_SET(particleSize, 0.18),
    KFX_SET(wwSize, 0.12), KFX_SET(meshIsoLevel, 1.05), KFX_SET(meshSplatRadius, 2.8), KFX_SET(meshDetail, 2),
    KFX_SET(meshFoamIso, 0.35), KFX_SET(meshFoamRadius, 0.9), KFX_SET(meshFoamDetail, 3),
    KFX_SET(meshMicroAmp, 0), KFX_SET(foamErosion, 0.05), KFX_SET(foamLaceFade, 0.08),
    KFX_SET(foamFilamentTear, 1), KFX_SET(rampMaxVelocity, 50), KFX_SET(rampJitter, 0),
    KFX_SET(meshThinScale, 0.45), KFX_SET(foamBind, 0.85), KFX_SET(foamBindRadius, 1.2),
    KFX_SET(sprayAirTurb, 0.2), KFX_SET(psFoamSize, 0.85), KFX_SET(psBubbleSize, 1.45),
    KFX_SET(psFoamShape, 2), KFX_SET(psBubbleShape, 2), KFX_SET(psSizeVar, 0.85), KFX_SET(psSizeAge, 0.65),
    KFX_SET(foamClumping, 1.35), KFX_SET(surfaceFoamCohesion, 3.2), KFX_SET(foamBand, 2.6),
    KFX_SET(foamDepth, 6), KFX_SET(foamPerParticle, 6), KFX_SET(foamPattern, 2.2),
    KFX_SET(foamPatternRadius, 0.85), KFX_SET(foamPatternSpeed, 0.55), KFX_SET(foamPatternVariation, 1.9),
    KFX_SET(foamStringy, 1.8), KFX_SET(foamSurfaceLock, 0.95), KFX_SET(foamClimbsLace, 0.7),
    KFX_SET(mistAirTurb, 0.2), KFX_SET(mistDrag, 0), KFX_SET(foamBindSurfaceOnly, 0),
    KFX_SET(carbonation, 1.1),
};

// HONEY (coiling ropes)
constexpr PresetWrite kHoney[] = {
    KFX_SET(domX, 40), KFX_SET(domY, 40), KFX_SET(domZ, 64), KFX_SET(resolution, 128),
    KFX_SET(maxParticles, 3000000), KFX_SET(fillHeight, 0.12), KFX_SET(flipRatio, 0.35), KFX_SET(substeps, 4),
    KFX_SET(maxSubsteps, 14), KFX_SET(cfl, 1), KFX_SET(viscosity, 900), KFX_SET(viscIters, 4),
    KFX_SET(damping, 0.05), KFX_SET(pressureIters, 90), KFX_SET(wwEnable, 0), KFX_SET(wwRate, 0.35),
    KFX_SET(wwThresh, 260), KFX_SET(foamLife, 6), KFX_SET(sprayLife, 0.4), KFX_SET(bubbleLife, 6),
    KFX_SET(foamStreakSpacing, 6), KFX_SET(foamStreakLength, 5), KFX_SET(buoyancy, 120), KFX_SET(airDrag, 3),
    KFX_SET(volumeStiff, 1), KFX_SET(sepStrength, 0.12), KFX_SET(emitRate, 7), KFX_SET(emitSpeed, 60),
    KFX_SET(cohesion, 0.92), KFX_SET(temperatureOn, 1), KFX_SET(coreCooling, 0.5), KFX_SET(heatConduction, 1),
    KFX_SET(strandTear, 0.02), KFX_SET(splashSpawn, 0), KFX_SET(foamSpawn, 3), KFX_SET(foamSpawnSpread, 0.06),
    KFX_SET(mistSpawn, 0), KFX_SET(showFluidPoints, 1), KFX_SET(oceanFoamField, 0),
    KFX_SET(foamLaceSharpen, 0), KFX_SET(colorByTemperature, 0), KFX_SET(colFriction, 0.55),
    KFX_SET(displayMax, 120000), KFX_SET(particleSize, 0.2), KFX_SET(wwSize, 0.25),
    KFX_SET(meshIsoLevel, 0.9), KFX_SET(meshSplatRadius, 3.2), KFX_SET(meshDetail, 2),
    KFX_SET(meshSmooth, 10), KFX_SET(meshMicroAmp, 0), KFX_SET(meshAniso, 0.9), KFX_SET(foamErosion, 0),
    KFX_SET(foamLaceFade, 0.3), KFX_SET(foamFilamentTear, 1), KFX_SET(rampMaxVelocity, 150),
    KFX_SET(rampJitter, 0), KFX_SET(meshThinScale, 0.85), KFX_SET(foamBind, 0.35), KFX_SET(foamBindRadius, 2),
    KFX_SET(ww2Preview, 0), KFX_SET(sprayAirTurb, 0), KFX_SET(showWetMap, 0), KFX_SET(bedDrag, 0),
    KFX_SET(grainWettingRate, 3), KFX_SET(grainDryingRate, 0.4), KFX_SET(wetSandGrip, 0),
    KFX_SET(wetSandDarkens, 0), KFX_SET(carryDeformation, 0), KFX_SET(compactionHardening, 0),
    KFX_SET(internalFriction, 0), KFX_SET(foamClimbsLace, 0), KFX_SET(mistAirTurb, 0), KFX_SET(mistDrag, 0),
    KFX_SET(foamBindSurfaceOnly, 0),
};

// CHOCOLATE / SAUCE (coating)
constexpr PresetWrite kChocolate[] = {
    KFX_SET(domX, 30), KFX_SET(domY, 30), KFX_SET(domZ, 24), KFX_SET(resolution, 128),
    KFX_SET(maxParticles, 3000000), KFX_SET(fillHeight, 0.1), KFX_SET(flipRatio, 0.55),
    KFX_SET(maxSubsteps, 20), KFX_SET(cfl, 1.5), KFX_SET(viscosity, 18), KFX_SET(viscIters, 5),
    KFX_SET(damping, 0.22), KFX_SET(wwEnable, 0), KFX_SET(wwRate, 0.6), KFX_SET(wwThresh, 70),
    KFX_SET(wwMax, 200000), KFX_SET(foamLife, 1.2), KFX_SET(sprayLife, 0.4), KFX_SET(bubbleLife, 2.5),
    KFX_SET(foamStreakSpacing, 1.2), KFX_SET(foamStreakLength, 1.6), KFX_SET(buoyancy, 120),
    KFX_SET(airDrag, 2), KFX_SET(volumeStiff, 0.9), KFX_SET(sepStrength, 0.14), KFX_SET(emitRate, 20),
    KFX_SET(emitSpeed, 60), KFX_SET(cohesion, 0.72), KFX_SET(temperatureOn, 1), KFX_SET(surfaceCooling, 0.02),
    KFX_SET(coreCooling, 0.002), KFX_SET(coldRigidity, 0.45), KFX_SET(strandStretch, 1.1),
    KFX_SET(splashSpawn, 1), KFX_SET(foamSpawn, 5), KFX_SET(foamSpawnSpread, 0.08),
    KFX_SET(emitSpeedWeight, 0.6), KFX_SET(emitConvergeWeight, 1.4), KFX_SET(emitWaveEdgeWeight, 0.6),
    KFX_SET(mistSpawn, 0), KFX_SET(mistLife, 1.2), KFX_SET(oceanFoamField, 0), KFX_SET(foamLaceSharpen, 0.35),
    KFX_SET(colorByTemperature, 0), KFX_SET(colFriction, 0.55), KFX_SET(particleSize, 0.15),
    KFX_SET(wwSize, 0.1), KFX_SET(meshIsoLevel, 0.95), KFX_SET(meshSplatRadius, 2.2),
    KFX_SET(meshDetail, 1.6), KFX_SET(meshSmooth, 5), KFX_SET(meshFoamRadius, 1), KFX_SET(meshMicroAmp, 0),
    KFX_SET(meshAniso, 0.85), KFX_SET(foamErosion, 0.6), KFX_SET(foamLaceFade, 1.8),
    KFX_SET(foamFilamentTear, 3), KFX_SET(rampMaxVelocity, 140), KFX_SET(rampJitter, 0),
    KFX_SET(meshThinScale, 0.55), KFX_SET(foamBind, 0.35), KFX_SET(foamBindRadius, 2),
    KFX_SET(sprayAirTurb, 0.3), KFX_SET(showWetMap, 0), KFX_SET(bedDrag, 0), KFX_SET(grainWettingRate, 3),
    KFX_SET(grainDryingRate, 0.4), KFX_SET(wetSandGrip, 0), KFX_SET(wetSandDarkens, 0),
    KFX_SET(carryDeformation, 0), KFX_SET(compactionHardening, 0), KFX_SET(internalFriction, 0),
    KFX_SET(foamClimbsLace, 0), KFX_SET(mistAirTurb, 0), KFX_SET(mistDrag, 0),
    KFX_SET(foamBindSurfaceOnly, 0),
};

// LAVA (thermal crust)
constexpr PresetWrite kLava[] = {
    KFX_SET(domX, 600), KFX_SET(domY, 400), KFX_SET(domZ, 200), KFX_SET(resolution, 160),
    KFX_SET(maxParticles, 2000000), KFX_SET(fillHeight, 0.18), KFX_SET(flipRatio, 0.15), KFX_SET(substeps, 4),
    KFX_SET(maxSubsteps, 10), KFX_SET(cfl, 1), KFX_SET(viscosity, 4000), KFX_SET(viscIters, 4),
    KFX_SET(damping, 0.4), KFX_SET(pressureIters, 90), KFX_SET(wwEnable, 0), KFX_SET(wwRate, 0.8),
    KFX_SET(wwThresh, 45), KFX_SET(wwMax, 300000), KFX_SET(foamLife, 8), KFX_SET(sprayLife, 2.2),
    KFX_SET(bubbleLife, 4), KFX_SET(foamStreakSpacing, 9), KFX_SET(foamStreakLength, 3),
    KFX_SET(airDrag, 2.2), KFX_SET(volumeStiff, 1), KFX_SET(sepStrength, 0.1), KFX_SET(emitRate, 30),
    KFX_SET(emitSpeed, 60), KFX_SET(cohesion, 0.95), KFX_SET(temperatureOn, 1), KFX_SET(surfaceCooling, 0.18),
    KFX_SET(heatConduction, 1.5), KFX_SET(coldRigidity, 1.45), KFX_SET(strandStretch, 0.8),
    KFX_SET(strandTear, 0.12), KFX_SET(foamSpawn, 6), KFX_SET(foamSpawnSpread, 0.08),
    KFX_SET(emitSpeedWeight, 1), KFX_SET(emitChurnWeight, 0.6), KFX_SET(emitConvergeWeight, 1),
    KFX_SET(emitWaveEdgeWeight, 1.4), KFX_SET(mistSpawn, 0), KFX_SET(mistLife, 1.2),
    KFX_SET(showFluidPoints, 1), KFX_SET(foamLaceSharpen, 0.7), KFX_SET(colorByTemperature, 1),
    KFX_SET(debugChannel, 1), KFX_SET(colFriction, 0.85), KFX_SET(displayMax, 500000),
    KFX_SET(particleSize, 1.6), KFX_SET(wwSize, 0.9), KFX_SET(colorBySpeed, 0), KFX_SET(meshIsoLevel, 0.9),
    KFX_SET(meshSplatRadius, 2.8), KFX_SET(meshDetail, 1.6), KFX_SET(meshColorMode, 1),
    KFX_SET(meshFoamIso, 0.35), KFX_SET(meshFoamRadius, 1.6), KFX_SET(meshFoamDetail, 1.5),
    KFX_SET(meshMicroAmp, 0), KFX_SET(meshAniso, 0.35), KFX_SET(foamErosion, 0.15),
    KFX_SET(sleepThreshold, 0.6), KFX_SET(foamLaceFade, 0.15), KFX_SET(foamFilamentTear, 3.5),
    KFX_SET(rampManual, 0), KFX_SET(rampMinVelocity, 0), KFX_SET(rampMaxVelocity, 80), KFX_SET(rampJitter, 0),
    KFX_SET(meshThinScale, 0.75), KFX_SET(foamBindRadius, 3), KFX_SET(sprayAirTurb, 0.2),
    KFX_SET(crustAllFaces, 1), KFX_SET(showWetMap, 0), KFX_SET(bedDrag, 0), KFX_SET(grainWettingRate, 3),
    KFX_SET(grainDryingRate, 0.4), KFX_SET(wetSandGrip, 0), KFX_SET(wetSandDarkens, 0),
    KFX_SET(carryDeformation, 0), KFX_SET(compactionHardening, 0), KFX_SET(internalFriction, 0),
    KFX_SET(foamClimbsLace, 0), KFX_SET(mistAirTurb, 0.2), KFX_SET(mistDrag, 3),
    KFX_SET(foamBindSurfaceOnly, 0),
};

// WATER + LAVA (quench)
constexpr PresetWrite kWaterAndLava[] = {
    KFX_SET(domX, 480), KFX_SET(domY, 320), KFX_SET(domZ, 320), KFX_SET(resolution, 128),
    KFX_SET(flipRatio, 0.88), KFX_SET(cfl, 1), KFX_SET(viscosity, 90), KFX_SET(viscIters, 3),
    KFX_SET(damping, 0.06), KFX_SET(pressureIters, 90), KFX_SET(wwRate, 3.5), KFX_SET(wwThresh, 30),
    KFX_SET(wwMax, 700000), KFX_SET(sprayLife, 2.2), KFX_SET(bubbleLife, 2.6), KFX_SET(foamStreakSpacing, 4),
    KFX_SET(foamStreakLength, 3), KFX_SET(buoyancy, 900), KFX_SET(airDrag, 2.8), KFX_SET(volumeStiff, 0.85),
    KFX_SET(sepStrength, 0.18), KFX_SET(emitRate, 35), KFX_SET(emitSpeed, 240), KFX_SET(turbulence, 20),
    KFX_SET(cohesion, 0.55), KFX_SET(waveMode, 3), KFX_SET(waveAmp, 45), KFX_SET(waveSpacing, 85),
    KFX_SET(waveFreq, 1.2), KFX_SET(temperatureOn, 1), KFX_SET(surfaceCooling, 0.16),
    KFX_SET(heatConduction, 3.5), KFX_SET(coldRigidity, 0.95), KFX_SET(strandStretch, 0.85),
    KFX_SET(splashSpawn, 3), KFX_SET(foamSpawn, 6), KFX_SET(foamSpawnSpread, 0.14),
    KFX_SET(emitSpeedWeight, 0.8), KFX_SET(emitChurnWeight, 1.6), KFX_SET(emitConvergeWeight, 1.4),
    KFX_SET(emitWaveEdgeWeight, 0.8), KFX_SET(mistSpawn, 14), KFX_SET(mistLife, 4),
    KFX_SET(showFluidPoints, 1), KFX_SET(oceanFoamField, 1), KFX_SET(foamLaceSharpen, 0.45),
    KFX_SET(fireOn, 1), KFX_SET(fireTemperature, 0.62), KFX_SET(emberLife, 0.9), KFX_SET(smokeLife, 5.5),
    KFX_SET(spareA, 260), KFX_SET(spareB, 0.5), KFX_SET(spareC, 2.6), KFX_SET(colorByTemperature, 1),
    KFX_SET(debugChannel, 1), KFX_SET(colFriction, 0.35), KFX_SET(displayMax, 600000),
    KFX_SET(particleSize, 1.4), KFX_SET(wwSize, 0.9), KFX_SET(colorBySpeed, 0), KFX_SET(meshIsoLevel, 0.95),
    KFX_SET(meshDetail, 1.6), KFX_SET(meshColorMode, 1), KFX_SET(meshMicroAmp, 0), KFX_SET(meshAniso, 0.85),
    KFX_SET(foamErosion, 0.9), KFX_SET(burnRate, 0.12), KFX_SET(heatRelease, 0.35),
    KFX_SET(foamLaceFade, 1.2), KFX_SET(foamFilamentTear, 4), KFX_SET(rampManual, 0),
    KFX_SET(rampMinVelocity, 0), KFX_SET(rampMaxVelocity, 260), KFX_SET(rampJitter, 0),
    KFX_SET(clustering, 0.75), KFX_SET(foamBind, 0.65), KFX_SET(foamBindRadius, 2.8),
    KFX_SET(sprayAirTurb, 1.6), KFX_SET(showWetMap, 0), KFX_SET(bedDrag, 1.5), KFX_SET(grainWettingRate, 3),
    KFX_SET(grainDryingRate, 0.4), KFX_SET(wetSandGrip, 1), KFX_SET(wetSandDarkens, 0.3),
    KFX_SET(carryDeformation, 0), KFX_SET(compactionHardening, 0), KFX_SET(internalFriction, 0),
    KFX_SET(foamClimbsLace, 0.6), KFX_SET(mistAirTurb, 0.6), KFX_SET(mistDrag, 0),
    KFX_SET(foamBindSurfaceOnly, 1),
};

// SAND (granular)
constexpr PresetWrite kSand[] = {
    KFX_SET(domX, 200), KFX_SET(domY, 200), KFX_SET(domZ, 100), KFX_SET(resolution, 128),
    KFX_SET(maxParticles, 3000000), KFX_SET(flipRatio, 0.25), KFX_SET(cfl, 0.9), KFX_SET(viscosity, 6),
    KFX_SET(viscIters, 3), KFX_SET(damping, 0.25), KFX_SET(wwRate, 0.9), KFX_SET(wwThresh, 85),
    KFX_SET(wwMax, 200000), KFX_SET(foamLife, 1.2), KFX_SET(sprayLife, 0.7), KFX_SET(bubbleLife, 0.2),
    KFX_SET(foamStreakSpacing, 2), KFX_SET(foamStreakLength, 1.2), KFX_SET(buoyancy, 0), KFX_SET(airDrag, 3),
    KFX_SET(volumeStiff, 1), KFX_SET(sepStrength, 0.5), KFX_SET(cohesion, 0.15), KFX_SET(granularOn, 1),
    KFX_SET(yieldStress, 18), KFX_SET(grainCohesion, 0.35), KFX_SET(splashSpawn, 1), KFX_SET(foamSpawn, 6),
    KFX_SET(foamSpawnSpread, 0.25), KFX_SET(emitSpeedWeight, 0.8), KFX_SET(emitChurnWeight, 1.6),
    KFX_SET(emitConvergeWeight, 0.4), KFX_SET(emitWaveEdgeWeight, 0.2), KFX_SET(mistSpawn, 8),
    KFX_SET(mistLife, 2.6), KFX_SET(showFluidPoints, 1), KFX_SET(deepBubbles, 0), KFX_SET(oceanFoamField, 0),
    KFX_SET(colorByTemperature, 0), KFX_SET(colFriction, 0.85), KFX_SET(displayMax, 2500000),
    KFX_SET(particleSize, 0.06), KFX_SET(wwSize, 0.3), KFX_SET(meshInViewport, 0), KFX_SET(surfaceMesh, 0),
    KFX_SET(meshIsoLevel, 0.9), KFX_SET(meshSplatRadius, 2.4), KFX_SET(meshDetail, 1.75),
    KFX_SET(meshSmooth, 3), KFX_SET(meshMicroAmp, 0), KFX_SET(meshAniso, 0.25), KFX_SET(foamErosion, 0.8),
    KFX_SET(sleepThreshold, 2.5), KFX_SET(wakeTolerance, 9), KFX_SET(foamLaceFade, 1.8),
    KFX_SET(foamFilamentTear, 3), KFX_SET(rampMaxVelocity, 180), KFX_SET(rampJitter, 0),
    KFX_SET(meshThinScale, 0.55), KFX_SET(dotCloud, 1), KFX_SET(foamBind, 0.45), KFX_SET(foamBindRadius, 2),
    KFX_SET(sprayAirTurb, 1.2), KFX_SET(showWetMap, 0), KFX_SET(bedDrag, 0), KFX_SET(grainWettingRate, 3),
    KFX_SET(grainDryingRate, 0.6), KFX_SET(wetSandGrip, 0), KFX_SET(wetSandDarkens, 0),
    KFX_SET(druckerPragerFlow, 1), KFX_SET(carryDeformation, 1), KFX_SET(compactionHardening, 0.9),
    KFX_SET(internalFriction, 33), KFX_SET(foamClimbsLace, 0), KFX_SET(mistAirTurb, 0.4),
    KFX_SET(mistDrag, 6), KFX_SET(foamBindSurfaceOnly, 0),
};

// WATER + SAND (sediment)
constexpr PresetWrite kWaterAndSand[] = {
    KFX_SET(domX, 600), KFX_SET(domY, 300), KFX_SET(domZ, 180), KFX_SET(resolution, 144),
    KFX_SET(maxParticles, 2500000), KFX_SET(fillHeight, 0.35), KFX_SET(flipRatio, 0.9), KFX_SET(cfl, 0.9),
    KFX_SET(viscosity, 8), KFX_SET(damping, 0.03), KFX_SET(wwRate, 1.4), KFX_SET(wwThresh, 40),
    KFX_SET(wwMax, 250000), KFX_SET(foamLife, 3.2), KFX_SET(bubbleLife, 2.2), KFX_SET(foamStreakSpacing, 4),
    KFX_SET(foamStreakLength, 3.2), KFX_SET(airDrag, 1.4), KFX_SET(volumeStiff, 0.75),
    KFX_SET(turbulence, 12), KFX_SET(cohesion, 0.42), KFX_SET(waveAmp, 110), KFX_SET(waveSpacing, 300),
    KFX_SET(waveFreq, 0.4), KFX_SET(yieldStress, 5), KFX_SET(grainCohesion, 1.4), KFX_SET(foamSpawn, 6),
    KFX_SET(emitSpeedWeight, 0.4), KFX_SET(emitChurnWeight, 1.4), KFX_SET(emitConvergeWeight, 1),
    KFX_SET(mistSpawn, 3), KFX_SET(sandBed, 1), KFX_SET(showFluidPoints, 1), KFX_SET(foamLaceSharpen, 0.45),
    KFX_SET(colFriction, 0.35), KFX_SET(displayMax, 400000), KFX_SET(particleSize, 0.5),
    KFX_SET(wwSize, 0.32), KFX_SET(surfaceMesh, 0), KFX_SET(meshSplatRadius, 2.8), KFX_SET(meshDetail, 1.6),
    KFX_SET(meshSmooth, 7), KFX_SET(meshFoamRadius, 1.3), KFX_SET(meshFoamDetail, 2),
    KFX_SET(meshMicroAmp, 0.35), KFX_SET(meshMicroScale, 9), KFX_SET(foamErosion, 0.6),
    KFX_SET(foamLaceFade, 0.7), KFX_SET(foamFilamentTear, 5), KFX_SET(rampMaxVelocity, 200),
    KFX_SET(rampJitter, 0), KFX_SET(foamBindRadius, 2.6), KFX_SET(bedDrag, 2.5), KFX_SET(grainWettingRate, 4),
    KFX_SET(grainDryingRate, 0.35), KFX_SET(wetSandGrip, 3), KFX_SET(wetSandDarkens, 0.45),
    KFX_SET(druckerPragerFlow, 1), KFX_SET(carryDeformation, 1), KFX_SET(compactionHardening, 1.3),
    KFX_SET(internalFriction, 25), KFX_SET(foamClimbsLace, 0.4), KFX_SET(mistAirTurb, 0.4),
    KFX_SET(mistDrag, 4), KFX_SET(foamBindSurfaceOnly, 1),
};

// SNOW (cohesive granular)
constexpr PresetWrite kSnow[] = {
    KFX_SET(domX, 300), KFX_SET(domY, 300), KFX_SET(domZ, 200), KFX_SET(resolution, 120),
    KFX_SET(maxParticles, 3000000), KFX_SET(fillHeight, 0.25), KFX_SET(gravity, -800),
    KFX_SET(flipRatio, 0.2), KFX_SET(maxSubsteps, 8), KFX_SET(cfl, 1), KFX_SET(viscosity, 18),
    KFX_SET(viscIters, 3), KFX_SET(damping, 0.3), KFX_SET(wwRate, 1.2), KFX_SET(wwThresh, 70),
    KFX_SET(wwMax, 400000), KFX_SET(sprayLife, 1.6), KFX_SET(bubbleLife, 0.4), KFX_SET(foamStreakSpacing, 8),
    KFX_SET(foamStreakLength, 1.6), KFX_SET(buoyancy, 0), KFX_SET(airDrag, 3), KFX_SET(volumeStiff, 0.95),
    KFX_SET(sepStrength, 0.55), KFX_SET(cohesion, 0.85), KFX_SET(temperatureOn, 1),
    KFX_SET(surfaceCooling, 2), KFX_SET(coreCooling, 1.2), KFX_SET(coldRigidity, 1.2),
    KFX_SET(strandStretch, 0.25), KFX_SET(strandTear, 0.08), KFX_SET(granularOn, 1), KFX_SET(yieldStress, 15),
    KFX_SET(grainCohesion, 1), KFX_SET(foamSpawn, 6), KFX_SET(foamSpawnSpread, 0.25),
    KFX_SET(emitSpeedWeight, 0.8), KFX_SET(emitChurnWeight, 1.4), KFX_SET(emitConvergeWeight, 1),
    KFX_SET(emitWaveEdgeWeight, 0.3), KFX_SET(mistSpawn, 12), KFX_SET(mistLife, 3.5),
    KFX_SET(showFluidPoints, 1), KFX_SET(deepBubbles, 0), KFX_SET(oceanFoamField, 0),
    KFX_SET(colorByTemperature, 0), KFX_SET(colFriction, 0.75), KFX_SET(displayMax, 1000000),
    KFX_SET(particleSize, 1.3), KFX_SET(wwSize, 0.3), KFX_SET(meshIsoLevel, 0.6), KFX_SET(meshSplatRadius, 2),
    KFX_SET(meshMode, 0), KFX_SET(meshDetail, 1.5), KFX_SET(meshSmooth, 2), KFX_SET(meshFoamDetail, 2),
    KFX_SET(meshMicroAmp, 0), KFX_SET(meshAniso, 0.2), KFX_SET(foamErosion, 0.8),
    KFX_SET(sleepThreshold, 3.5), KFX_SET(wakeTolerance, 10), KFX_SET(foamFilamentTear, 3),
    KFX_SET(rampMaxVelocity, 150), KFX_SET(rampJitter, 0), KFX_SET_AT(channelRampMax, 0, 150),
    KFX_SET(meshThinScale, 0.75), KFX_SET(clustering, 0.5), KFX_SET(foamBind, 0.35),
    KFX_SET(foamBindRadius, 2), KFX_SET(sprayAirTurb, 1.2), KFX_SET(showWetMap, 0), KFX_SET(bedDrag, 0),
    KFX_SET(grainWettingRate, 3), KFX_SET(grainDryingRate, 0.4), KFX_SET(wetSandGrip, 0),
    KFX_SET(wetSandDarkens, 0), KFX_SET(druckerPragerFlow, 1), KFX_SET(carryDeformation, 1),
    KFX_SET(compactionHardening, 1.5), KFX_SET(internalFriction, 43), KFX_SET(foamClimbsLace, 0),
    KFX_SET(mistAirTurb, 0.8), KFX_SET(mistDrag, 8), KFX_SET(foamBindSurfaceOnly, 0),
};

// Thirteen entries, each pairing a preset button id with a small number and its write table. The
// ids are all distinct but not in id order, so a lookup must scan rather than rely on sorting.
// Several tables write the same field twice, for example rampMaxVelocity and foamSpawn in kWater,
// and applying in order means the later write wins.
constexpr BuiltInPreset kBuiltInPresets[] = {
    {2099, 1, kWater},
    {2108, 4, kGlassOfWater},
    {2100, 2, kOcean},
    {2106, 6, kOcean100M},
    {2107, 2, kTsunami},
    {2113, 1, kBeer},
    {2101, 4, kHoney},
    {2109, 4, kChocolate},
    {2102, 5, kLava},
    {2110, 5, kWaterAndLava},
    {2111, 4, kSand},
    {2112, 3, kWaterAndSand},
    {2103, 4, kSnow},
};
// clang-format on

constexpr std::span<const PresetWrite> kClosingSteps[kClosingStepCount] = {
    kClosingStep1, kClosingStep2, kClosingStep3, kClosingStep4, kClosingStep5,
};

} // namespace

#undef KFX_SET
#undef KFX_SET_AT

// Returns a view of a static constexpr array, so the span stays valid for the whole run and
// copying it copies no writes.
std::span<const PresetWrite> presetBaseWrites() {
    return kPresetBase;
}

// Step numbers are 1-based and step n maps to kClosingSteps[n - 1]. Step 0, a negative step or
// anything above kClosingStepCount gives an empty span, which applyPresetWrites turns into no
// writes.
std::span<const PresetWrite> closingStepWrites(int step) {
    return step >= 1 && step <= kClosingStepCount ? kClosingSteps[step - 1] : std::span<const PresetWrite>();
}

// Static storage like presetBaseWrites, so callers may keep the span.
std::span<const BuiltInPreset> builtInPresets() {
    return kBuiltInPresets;
}

// Replays the writes in order onto `s`. A later write to the same offset overwrites an earlier
// one, so the order of tables applied one after another decides which value stays. An empty span
// leaves `s` unchanged.
void applyPresetWrites(SimSettings& s, std::span<const PresetWrite> writes) {
    // Writes go through the record's bytes at the compile-time offsets, so one loop can serve
    // fields of every type without naming them.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&s);
    for (const PresetWrite& write : writes) {
        // Every write made by presetWrite carries one of the three handled types. A write with any
        // other type matches no case and is skipped.
        switch (write.type) {
        case PresetFieldType::Float: {
            // The double is narrowed to float here, so 0.1 is stored as the nearest float, not
            // exactly 0.1.
            const float value = float(write.value);
            // memcpy puts the value's bytes at the offset without assuming that address is aligned
            // for a float store through a cast pointer.
            std::memcpy(bytes + write.offset, &value, sizeof value);
            break;
        }
        case PresetFieldType::Int32: {
            // Exact, because presetWrite already refused fractions and out-of-range values for
            // Int32 fields.
            const int32_t value = int32_t(write.value);
            std::memcpy(bytes + write.offset, &value, sizeof value);
            break;
        }
        case PresetFieldType::Byte:
            // Stores 1 for any non-zero value. presetWrite has already limited Byte values to 0 or
            // 1, so this is the same as the value itself.
            bytes[write.offset] = write.value != 0.0 ? 1 : 0;
            break;
        }
    }
}
