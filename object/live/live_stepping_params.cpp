// The step record of a live evaluation, assembled on the caller's stack in a fixed order: the per-frame
// speed of the settle ramp, the settings (buildStepParams), the solver's
// material and cluster tunables, the frame vectors, scene-scaled wind and waves, and the frame's seed.
#include "object/live/live_stepping.h"

#include "io/audio_envelope.h"
#include "settings/domain_size.h"
#include "settings/settings_record.h"
#include "solver/core/step_params.h"
#include "object/settings/step_params_fill.h"
#include "solver/core/hash_random.cuh"
#include "solver/core/liquid_scales.h"
#include "solver/solver.h"

#include <maxapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// The solver tunables that follow the settings every frame.
void handOverTunables(SimSettings& s) {
    setGrainCrush(s.grainStrength, s.weibullModulus, s.sizeEffect, s.grainCrushRate, s.fragmentsPerOverstress,
                  s.maxPiecesPerBreak, s.crushMinGrainSize, s.fragmentScatter);
    setSandBedParams(s.bedDrag, s.grainWettingRate, s.grainDryingRate, s.wetSandGrip, s.wetSandDarkens);
    s.spraySpeed = getSpraySpeed();
    setClusterCount(s.clusterCells);
    setShowClusters(s.showClusters != 0);
    setClusterCellsInWorld(s.cellsCutInWorld != 0);
    setClusterNoise(s.clusterNoise, s.clusterNoiseSize, s.clusterBoundary);
    setClusterStiffness(s.clusterStiffness);
    setClusterResistBreak(s.clusterResistRange, s.clusterBreakForce);
    setClusterCellWalls(s.cellWalls != 0, s.wallFilmGap);
    setIceParams(s.iceHardness, s.breakIntoSmaller != 0, s.breakSubdivision);
    s.clusterBindCount =
        static_cast<std::int32_t>(std::min<unsigned long long>(getClusterBindCount(), INT32_MAX));
    s.clusterCellsMade = getClusterCount();
}

// The loaded envelope at this frame pulses the surface (mode 0), raises the waves (1) or churns the water
// (2). Its smoothed level is process-wide, as the envelope is: the pulse is the rise above it.
void applyAudioDrive(StepParams& p, const SimSettings& s, const LiveTimeline& timeline, int frame) {
    static float smoothedAudio = 0.0f;
    if (!s.audioDrive || !hasAudioEnvelope()) return;
    const int rate = GetFrameRate();
    const float fps = rate < 1 ? 30.0f : float(rate);
    const long long index =
        s.simWithTimeline && !s.liveRun ? frame : (long long)(fps * timeline.simTime + 0.5f);
    const float v = audioEnvelopeValue(index);
    smoothedAudio += (v - smoothedAudio) * 0.12f;
    const float d = std::clamp(v - smoothedAudio, -1.0f, 1.0f);
    const float g = s.audioGain * s.sceneScale;
    switch (s.audioMode) {
    case 0:
        p.audioPulse = g * d;
        break;
    case 1:
        p.waveAmp += g * (v + 0.5f * std::fabs(d));
        break;
    case 2:
        p.turbulence += 0.5f * g * (v + 0.5f * std::fabs(d));
        break;
    default:
        break;
    }
}

} // namespace

void assembleStepParams(StepParams& p, SimSettings& s, const LiveTimeline& timeline, float dt, int frame) {
    p.substepCallback = nullptr;
    p.substepUser = nullptr;
    p.dt = dt;
    buildStepParams(p, s);
    // The settle ramp runs on the liquid's clock: the nominal cell (the domain's longest side over the
    // resolution) under the scene's gravity.
    const float cell = longestDomainSide(s) / static_cast<float>(std::max(s.resolution, 8));
    const float cellTime = FluidCuda::cellTimeOf(cell, std::fabs(s.gravity * s.sceneScale));
    const int settle = timeline.settleCountdown;
    const float settled = static_cast<float>(kSettleSteps - settle) * dt / cellTime; // cell times so far
    p.settleSpeed =
        settle > 0 && !s.noSettleRamp
            ? cell / cellTime * (FluidCuda::kSettleStartSpeed + FluidCuda::kSettleSpeedRise * settled)
            : 0.0f;
    p.rk2 = s.rk2 != 0;
    // A domain at rest: gravity along the scene's z; a moving domain's vectors replace these afterwards.
    const float gravity[3] = {0.0f, 0.0f, s.gravity * s.sceneScale};
    std::copy(std::begin(gravity), std::end(gravity), p.gravityVector);
    std::fill(std::begin(p.frameAcceleration), std::end(p.frameAcceleration), 0.0f);
    std::fill(std::begin(p.frameSpin), std::end(p.frameSpin), 0.0f);
    std::fill(std::begin(p.frameSpinRate), std::end(p.frameSpinRate), 0.0f);
    std::fill(std::begin(p.framePivot), std::end(p.framePivot), 0.0f);
    handOverTunables(s);
    p.singleSubstep = 0;
    p.waveAmp = s.waveAmp * s.sceneScale;
    p.windX = s.windX * s.sceneScale;
    p.windY = s.windY * s.sceneScale;
    p.vortex = s.vortex * s.sceneScale;
    p.turbulence = s.turbulence * s.sceneScale;
    p.simTime = timeline.simTime;
    p.audioPulse = 0.0f;
    applyAudioDrive(p, s, timeline, frame);
    p.seed = (static_cast<std::uint32_t>(frame) + 17u) * FluidCuda::kSeedStride;
}
