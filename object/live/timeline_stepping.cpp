// The two drivers of the frame steps. LIVE RUN steps at most once per 15 ms of the tick counter, whatever
// the time. SIM WITH TIMELINE follows the scene time: one frame forward steps once, a jump ahead catches up
// by at most 4 frames an evaluation (64 with the RAM frame cache), going back restarts the simulation.
#include "object/live/live_stepping.h"

#include "object/avalanche/avalanche_host.h"
#include "object/live/dynamic_domain.h"
#include "object/live/floating_bodies.h"
#include "object/live/live_emitters.h"
#include "object/output/ram_frame_cache.h"
#include "object/scene/change_notification.h"
#include "object/scene/drag_pump.h"
#include "settings/settings_record.h"
#include "solver/core/step_params.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// The display sample's bounds, as the output assembly draws it.
constexpr int kDisplayMin = 1000;
constexpr int kDisplayMax = 300000000;

// The last frame a STALE SERVE was logged for, so each frame is told once.
int lastStaleServeFrame = -1;

// One simulated frame (timeline frame `frame`): the dynamic domain's move, emitters, the clock, the impact
// records, the solver's frame step, and the floating bodies on the liquid it left. The domain and the
// bodies move only with a frame the solver simulates, so however often a frame is evaluated (redraws,
// holds, the RAM cache, LIVE RUN's gate) they never drift ahead of the liquid.
void simulateFrame(const EmitterContext& emitters, SimSettings& s, LiveTimeline& timeline, StepParams& params,
                   float dt, int frame) {
    if (const std::optional<FrameVectors> moved =
            stepDynamicDomain(*emitters.object, emitters.t, s, dt, frame))
        applyFrameVectors(params, *moved);
    emitFromEmitterNodes(emitters, s, timeline.simTime, dt, timeline.emitterOwed);
    timeline.runKept = false;
    timeline.simTime += dt;
    params.simTime = timeline.simTime;
    if (s.impactExportOn) clearImpactRecords();
    // While the avalanche drives the particles as snow only time, emitters and the cache move on.
    if (!avalancheDrivesParticles(*emitters.object, s) && stepFrame(&params))
        moveFloatingBodies(*emitters.object, emitters.t, s, dt);
}

SteppingResult stepLiveRun(const EmitterContext& emitters, SimSettings& s, LiveTimeline& timeline,
                           StepParams& params, float dt, int frame) {
    const ULONGLONG now = GetTickCount64();
    if (now - timeline.lastLiveTick < kLiveRunPeriodMs) return SteppingResult::Idle;
    timeline.lastLiveTick = now;
    simulateFrame(emitters, s, timeline, params, dt, frame);
    return SteppingResult::Stepped;
}

bool frameIsDue(const SimSettings& s, const LiveTimeline& timeline, int frame) {
    if (timeline.lastFrame < 0) return frame >= 0;
    return s.strictPlusOneStep ? frame == timeline.lastFrame + 1 : frame > timeline.lastFrame;
}

void tellStaleServe(SimSettings& s, const LiveTimeline& timeline, int frame) {
    if (frame == lastStaleServeFrame) return;
    lastStaleServeFrame = frame;
    logEvent(
        kEventWarn, "cache",
        "STALE SERVE: frame %d is not in the cache and will not be simulated (last simulated %d, %d frames "
        "cached). The viewport is still showing frame %d.",
        frame, timeline.lastFrame, s.ramCacheFrames, timeline.lastFrame);
    char notice[160];
    std::snprintf(notice, sizeof notice,
                  "RAM CACHE: frame %d was never cached - showing frame %d. Play forward through it once.",
                  frame, timeline.lastFrame);
    kfx::os::copyCut(s.noticeText, std::string_view(notice));
}

// With the RAM frame cache on, a cached frame is served instead of simulated, a dynamic domain shown where
// the frame left it; with the surface on, only an entry that holds its mesh is (one without it is
// flagged, so the panel can say why it simulates).
bool serveCachedFrame(const EmitterContext& emitters, SimSettings& s, LiveTimeline& timeline, int frame) {
    s.ramCacheMeshMissing = 0;
    if (!s.ramCache) return false;
    const FrameCacheEntry* entry = findCachedFrame(frame);
    if (!entry) return false;
    if (s.surfaceMesh && !entry->hasMesh) {
        s.ramCacheMeshMissing = 1;
        return false;
    }
    timeline.servedFrame = frame;
    showServedDomainPose(*emitters.object, emitters.t, s, *entry);
    return true;
}

SteppingResult stepTimeline(const EmitterContext& emitters, SimSettings& s, LiveTimeline& timeline,
                            StepParams& params, float dt, int frame) {
    const bool served = serveCachedFrame(emitters, s, timeline, frame);
    if (!served && !s.ramCache && s.autoResetOnRewind && timeline.lastFrame >= 0 &&
        frame < timeline.lastFrame) {
        s.resetRequest = 1;
        timeline.lastFrame = -1;
        timeline.simTime = 0.0f;
        timeline.emitterOwed.clear();
        notifyAllFluidObjects();
        return SteppingResult::Rewound;
    }
    if (!frameIsDue(s, timeline, frame)) {
        if (s.ramCache && !served && timeline.lastFrame >= 0) tellStaleServe(s, timeline, frame);
        return SteppingResult::Idle;
    }
    if (timeline.lastFrame < 0) timeline.lastFrame = frame - 1;
    const int gap = frame - timeline.lastFrame;
    const int frames = std::min(gap, s.ramCache ? kCatchUpFramesCached : kCatchUpFrames);
    const int drawn = std::clamp(s.displayMax, kDisplayMin, kDisplayMax);
    for (int i = 0; i < frames; ++i) {
        const int simulated = timeline.lastFrame + 1 + i;
        simulateFrame(emitters, s, timeline, params, dt, simulated);
        if (!s.ramCache) continue;
        storeFrameParticles(simulated, frameCacheBudget(s), drawn, s.debugChannel);
        keepDomainPoseWithFrame(*emitters.object, emitters.t, s, simulated);
    }
    // Beyond the cache's reach the catch-up goes on at the next evaluation; without the cache the frames
    // that were not simulated are skipped.
    timeline.lastFrame = s.ramCache && gap > kCatchUpFramesCached ? timeline.lastFrame + frames : frame;
    return SteppingResult::Stepped;
}

} // namespace

SteppingResult stepLiveFrames(const EmitterContext& emitters, SimSettings& s, LiveTimeline& timeline,
                              StepParams& params, float dt, int frame) {
    if (s.liveRun || dragPumpActive()) return stepLiveRun(emitters, s, timeline, params, dt, frame);
    if (!s.simWithTimeline) return SteppingResult::Idle;
    return stepTimeline(emitters, s, timeline, params, dt, frame);
}
