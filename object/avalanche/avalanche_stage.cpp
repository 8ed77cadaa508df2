// The avalanche stage of the frame evaluation: when to rebuild the terrain or re-lay the pack, how many
// steps the timeline asks for, the step record from the settings, and the read-backs and read-outs.
#include "object/avalanche/avalanche_host.h"

#include "object/live/live_stepping.h"
#include "object/scene/drag_pump.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "particles/avalanche.h"
#include "solver/solver.h"

#include <maxapi.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

// Switched off: the device state and every host grid go, and the read-outs return to 0.
void switchOff(AvalancheHost& host, SimSettings& s) {
    freeAvalanche();
    host = AvalancheHost{};
    s.avalancheInFlow = s.avalancheOnMountain = s.avalancheMassError = 0.0f;
    s.avalancheMovingCells = 0;
    s.avalancheStepFrame = 0;
}

bool terrainOutdated(const AvalancheHost& host, const SimSettings& s) {
    const AvalancheBuiltFrom& b = host.builtFrom;
    return s.terrainResolution != b.resolution || std::fabs(s.domX - b.domX) > 0.001f ||
           std::fabs(s.domY - b.domY) > 0.001f;
}

bool packOutdated(const AvalancheHost& host, const SimSettings& s) {
    const AvalancheBuiltFrom& b = host.builtFrom;
    return std::fabs(s.snowDepth - b.snowDepth) > 1e-4f ||
           std::fabs(s.weakLayerCohesion - b.cohesion) > 0.001f ||
           std::fabs(s.weakLayerFriction - b.friction) > 1e-4f;
}

float frameSeconds() {
    const int rate = GetFrameRate();
    return 1.0f / (rate < 1 ? 30.0f : static_cast<float>(rate));
}

// A snow depth of 0.01 or less counts as 1 for the minimum flow depth.
float minimumDepth(const SimSettings& s) {
    return 0.0001f * (s.snowDepth <= 0.01f ? 1.0f : s.snowDepth);
}

AvalancheStepParams stepParamsOf(const SimSettings& s) {
    AvalancheStepParams p{};
    p.dt = frameSeconds();
    p.g = std::fabs(s.gravity) * s.sceneScale;
    if (!(p.g >= 0.001f)) p.g = 981.0f;
    p.rho = s.snowDensity;
    p.slabRelease = s.slabRelease != 0;
    p.releaseFraction = s.releaseFraction;
    p.fractureThreshold = s.fractureThreshold;
    p.fractureDecay = s.fractureDecay;
    p.fractureReach = s.fractureReach;
    p.cfl = s.avalancheCfl;
    p.mu = s.voellmyMu;
    p.xi = s.voellmyXi;
    p.minDepth = minimumDepth(s);
    p.depthScale = 4.0f * s.snowDepth + 1.0f;
    p.speedScale = 0.5f * p.g;
    p.erosion = s.erosionDeposition != 0;
    p.erosionRate = s.erosionRate;
    p.depositionRate = s.depositionRate;
    p.depositionSpeed = s.depositionSpeed;
    p.tanNoErosion = std::tan(s.noErosionBelowSlope * kDegrees);
    p.powder = s.powderCloud != 0;
    p.powderFromSpeed = s.powderFromSpeed;
    p.powderFromImpact = s.powderFromImpact;
    p.powderSettling = s.powderSettling;
    return p;
}

// How many steps this evaluation runs: in LIVE RUN one per 15 ms of the tick counter; on the timeline the
// frames it moved since the last step, at most the liquid's catch-up limit, so the state at a frame does
// not depend on how often frames were evaluated on the way. A move back rebuilds and steps once. 0: none
// (or the rebuild failed).
int stepsDue(KestrineFluidObject& object, TimeValue t, SimSettings& s, int frame) {
    AvalancheHost& host = object.avalanche;
    if (s.liveRun || dragPumpActive()) {
        const ULONGLONG now = GetTickCount64();
        if (now - host.lastStepTick < kLiveRunPeriodMs) return 0;
        host.lastStepTick = now;
        return 1;
    }
    if (frame == host.lastSteppedFrame) return 0;
    if (frame < host.lastSteppedFrame) {
        buildAvalancheTerrain(object, t, s);
        if (!host.armed) return 0;
    }
    if (host.lastSteppedFrame == kNoAvalancheFrame) return 1;
    return std::min(frame - host.lastSteppedFrame, s.ramCache ? kCatchUpFramesCached : kCatchUpFrames);
}

// The fields of the last step; a failed read-back keeps the previous ones.
void readBack(AvalancheHost& host, SimSettings& s, float minDepth) {
    const std::size_t cells = host.terrain.size();
    std::vector<float> flow(cells), pack(cells), powder(cells);
    if (readAvalancheFields(flow.data(), pack.data(), powder.data(), static_cast<long long>(cells))) {
        host.flowDepth = std::move(flow);
        host.packDepth = std::move(pack);
        host.powder = std::move(powder);
    }
    s.avalancheMovingCells = static_cast<std::int32_t>(
        std::count_if(host.flowDepth.begin(), host.flowDepth.end(), [&](float h) { return h > minDepth; }));
}

} // namespace

bool avalancheDrivesParticles(const KestrineFluidObject& object, const SimSettings& s) {
    return s.avalancheOn && s.domainParticlesAsSnow && object.avalanche.particlesAreSnow;
}

void updateAvalanche(KestrineFluidObject& object, TimeValue t, SimSettings& s) {
    AvalancheHost& host = object.avalanche;
    if (!host.armed) return;
    const int frame = t / std::max(1, s.ticksPerFrame);
    const int steps = stepsDue(object, t, s, frame);
    if (steps <= 0) return;
    host.lastSteppedFrame = frame;
    const AvalancheStepParams params = stepParamsOf(s);
    float massError = 0.0f;
    for (int step = 0; step < steps; ++step) {
        stepAvalanche(params, massError);
        if (s.domainParticlesAsSnow && host.particlesAreSnow) {
            s.grainScatter = std::clamp(s.grainScatter, 0.0f, 1.0f);
            driveAvalancheParticles(params.dt, s.powderLift, s.grainScatter, params.minDepth);
            s.snowGrains = getParticleCount();
        }
        ++host.stepCount;
    }
    s.avalancheMassError = massError;
    s.avalancheInFlow = avalancheFlowMass();
    s.avalancheOnMountain = avalanchePackMass();
    avalancheFailureStats(s.steepestFailure, s.avalancheFailing);
    readBack(host, s, params.minDepth);
}

void runAvalancheStage(KestrineFluidObject& object, TimeValue t, SimSettings& s) {
    AvalancheHost& host = object.avalanche;
    if (!s.avalancheOn) {
        if (host.armed || !host.terrain.empty()) switchOff(host, s);
        return;
    }
    const bool requested = s.terrainRebuildRequest != 0;
    s.terrainRebuildRequest = 0;
    // The device state goes with the solver (a scene reset releases it): build it again.
    if (requested || terrainOutdated(host, s) || !isAvalancheAllocated()) host.armed = false;
    if (!host.armed)
        buildAvalancheTerrain(object, t, s);
    else if (packOutdated(host, s))
        resetAvalanche(host, s);
    updateAvalanche(object, t, s);
    s.avalancheStepFrame = host.stepCount;
}
