// The settings-to-StepParams copy: plain copies, 0/1 flags, the centimetre-based values in scene units, and
// temperatures normalised to the ambient..molten span. Runs before every frame step; a few hundred stores.
#include "object/settings/step_params_fill.h"

#include "settings/settings_record.h"
#include "solver/core/step_params.h"
#include "solver/solver.h"

#include <algorithm>
#include <cmath>

namespace {

std::int32_t flag(bool on) {
    return on ? 1 : 0;
}

// Foam pinned to the meshed surface sits up to the mesher's kernel radius, and the pin's offset, above the
// liquid's cells: liquid within that many cells below must hold it, or every update would throw the
// pinned foam into the air as spray.
std::int32_t foamGripOf(const SimSettings& s) {
    const std::int32_t asked = std::max(s.foamGrip, 1);
    if (!s.foamOnSurface || !s.surfaceMesh) return asked;
    const float offsetCells = std::max(s.foamSurfaceOffset, 0.0f) / std::max(s.meshDetail, 0.35f);
    return std::max(asked, std::int32_t(std::ceil(std::max(1.05f, s.meshSplatRadius) + offsetCells)));
}

} // namespace

void buildStepParams(StepParams& out, SimSettings& s) {
    // World scale: centimetres per scene unit. Every centimetre-based setting reaches the step times
    // sceneScale, the settings field later passes read as well.
    float worldScale = s.worldScale;
    if (!(worldScale >= 0.001f)) worldScale = 1.0f;
    s.sceneScale = 1.0f / worldScale;
    s.domainSizeMetres = std::max({s.domX, s.domY, s.domZ}) * worldScale * 0.01f;
    const float sceneScale = s.sceneScale;

    // Resting and waking speeds are in cells of the domain's longest side (the nominal cell, resolution
    // taken as at least 8), so every caller that builds a step gets the same rest calm.
    const float nominalCell =
        std::max({s.domX, s.domY, s.domZ}) / static_cast<float>(std::max(s.resolution, 8));
    out.sleepSpeed = nominalCell * s.sleepThreshold;
    out.wakeSpeed = nominalCell * std::max(s.wakeTolerance, 0.5f);

    // Temperatures on the 0..1 scale from ambient to molten.
    const float ambient = s.ambientTemperature;
    const float span = std::max(1.0f, s.moltenTemperature - ambient);

    out.foamSpawnDensity = s.foamSpawn;
    out.foamSpawnSpread = s.foamSpawnSpread;
    out.emitSpeedWeight = s.emitSpeedWeight;
    out.emitChurnWeight = s.emitChurnWeight;
    out.emitConvergeWeight = s.emitConvergeWeight;
    out.emitWaveEdgeWeight = s.emitWaveEdgeWeight;
    out.mistSpawn = s.mistSpawn;
    out.carryDeformation = flag(s.carryDeformation != 0);
    out.apic = flag(s.apic != 0);
    out.compactionHardening = s.compactionHardening;
    out.internalFriction = s.internalFriction;
    out.foamClimbsLace = s.foamClimbsLace;
    out.mistAirTurbulence = s.mistAirTurb;
    out.mistDrag = s.mistDrag;
    out.mistLife = s.mistLife;
    out.sandBed = s.sandBed;
    out.deepBubbles = s.deepBubbles;
    out.carbonation = s.carbonation;
    out.holdLevel = std::clamp((s.holdTemperature - ambient) / span, 0.0f, 1.0f);
    out.holdOn = flag(s.holdTemperature >= ambient);
    out.oceanFoamField = s.oceanFoamField;
    out.foamLaceSharpen = s.foamLaceSharpen;
    out.surfaceFoam = s.surfaceFoam;
    out.foamCurlMin = s.foamCurlMin;
    out.foamLaceFade = s.foamLaceFade;
    out.foamFilamentTear = s.foamFilamentTear;
    out.coldClustering = s.clustering;
    out.fireEnabled = static_cast<std::uint8_t>(s.fireOn != 0 && s.temperatureOn != 0);
    out.fireThreshold = s.fireTemperature;
    out.emberLife = s.emberLife;
    out.smokeLife = s.smokeLife;
    out.burnRate = s.burnRate;
    out.heatRelease = s.heatRelease;
    out.noPressureWarmStart = s.noWarmStart;
    out.noAirScrub = s.noAirScrub;
    out.noRestCalm = s.noRestCalm;
    out.legacyViscosity = s.legacyViscosity;
    out.noVolumeCorrection = s.noVolumeCorrection;
    out.noSeparation = s.noSeparation;
    out.foamErosion = s.foamErosion;
    out.foamBind = s.foamBind;
    out.sprayAirTurb = s.sprayAirTurb;
    out.whitewaterClasses = s.ww2Preview;
    out.foamBindRadius = s.foamBindRadius;
    out.narrowBand = s.narrowBand;
    out.bandWidth = s.bandWidth;
    out.minSubsteps = s.substeps;
    out.maxSubsteps = s.maxSubsteps;
    out.cfl = s.cfl;
    out.gravity = s.gravity * sceneScale;
    out.flipRatio = s.flipRatio;
    out.pressureIters = s.pressureIters;
    out.viscosity = s.viscosity;
    out.viscIters = s.viscIters;
    out.damping = s.damping;

    // The solver empties its whitewater pool when the switch turns on, before the step sees the flags.
    setWhitewaterEnabled(s.wwEnable != 0);
    out.wwEnable = flag(s.wwEnable != 0);
    out.foamOn = flag(s.foamOn != 0);
    out.splashOn = flag(s.splashOn != 0);
    out.bubbleOn = flag(s.bubbleOn != 0);
    out.mistOn = flag(s.mistOn != 0);
    out.wwRate = s.wwRate;
    out.wwThresh = s.wwThresh;
    out.splashSpawn = std::min(s.splashSpawn, 50);
    out.openSides = (s.openNegX != 0) | (s.openPosX != 0) << 1 | (s.openNegY != 0) << 2 |
                    (s.openPosY != 0) << 3 | (s.openNegZ != 0) << 4 | (s.openPosZ != 0) << 5;
    out.foamLife = s.foamLife;
    out.sprayLife = s.sprayLife;
    out.bubbleLife = s.bubbleLife;
    out.buoyancy = s.buoyancy * sceneScale;
    out.airDrag = s.airDrag;
    out.frothGravity = s.frothGravity;
    out.foamClumping = s.foamClumping;
    out.surfaceFoamCohesion = s.surfaceFoamCohesion;
    out.foamBindSurfaceOnly = flag(s.foamBindSurfaceOnly != 0);
    out.foamBand = s.foamBand;
    out.foamDepth = s.foamDepth;
    out.foamPerParticle = s.foamPerParticle;
    out.foamPattern = s.foamPattern;
    out.patternRadius = s.foamPatternRadius;
    out.patternSpeed = s.foamPatternSpeed;
    out.patternSizeVariation = s.foamPatternVariation;
    out.patternStringy = s.foamStringy;
    out.surfaceLock = s.foamSurfaceLock;
    out.wetMap = flag(s.wetMapOn != 0);
    setSpraySpeedFactor(s.autoFoamThreshold);
    out.wettingRate = s.wettingRate;
    out.dryingRate = s.dryingRate;
    out.foamStreakSpacing = s.foamStreakSpacing;
    out.foamStreakLength = s.foamStreakLength;
    out.colFriction = s.colFriction;
    out.colBounce = s.colBounce;
    out.volumeStiff = s.volumeStiff;
    out.sepStrength = s.sepStrength;
    out.cohesion = s.cohesion;
    out.temperatureEnabled = flag(s.temperatureOn != 0);
    out.yieldHold = s.yieldFlow;
    out.meltLevel = std::clamp((s.meltPoint - ambient) / span, 0.0f, 1.0f);
    out.meltSpan = std::max(s.meltRange / span, 0.0f);
    out.seaDetail = s.seaDetail;
    out.smallWaveStrength = s.smallWaveStrength;
    out.waveDirectionSpread = s.waveDirSpread;
    out.crestSharpness = s.crestSharpness;
    out.gustContrast = s.gustRoughness;
    out.gustPatchSize = s.gustPatchSize;
    out.waveWallFade = s.waveWallFade;
    out.wavePaddle = s.wavePaddle;
    out.foamSeedRate = s.foamSeedRate;
    out.foamGrip = foamGripOf(s);
    out.pressureSolver = s.pressureSolver;
    out.foamCoverage = s.foamCoverage;
    out.crustAllFaces = s.crustAllFaces;
    out.surfaceCooling = s.surfaceCooling;
    out.coreCooling = s.coreCooling;
    out.heatConduction = s.heatConduction;
    out.coldRigidity = s.coldRigidity;
    out.strandStretch = s.strandStretch;
    out.strandTear = s.strandTear;
    out.granular = flag(s.granularOn != 0);
    out.granularYield = s.yieldStress * sceneScale;
    out.grainCohesion = s.grainCohesion;
    out.audioRadius = s.audioRadius;
    out.audioSurfaceFocus = s.audioSurfaceFocus;
    out.waveDirection = s.waveDirection;
    out.waveMode = s.waveMode;
    out.waveSpacing = s.waveSpacing;
    out.waveFreq = s.waveFreq;
}
