// The live branch of the frame evaluation as a sequence of stages: bring-up, the step record, the explosion
// request, the holds, the frame steps, the read-outs. The shared timeline they advance lives here.
#include "object/live/live_stepping.h"

#include "object/scene/fluid_object.h"
#include "object/avalanche/avalanche_host.h"
#include "object/live/dynamic_domain.h"
#include "object/live/floating_bodies.h"
#include "object/live/live_bringup.h"
#include "object/live/live_colliders.h"
#include "object/live/live_emitters.h"
#include "object/scene/scene_node_lists.h"
#include "object/output/ram_frame_cache.h"
#include "settings/settings_record.h"
#include "solver/core/step_params.h"
#include "particles/explosions.h"
#include "object/voxelise/substance_stamping.h"

#include <maxapi.h>

#include <algorithm>

namespace {

// The frame's time step in seconds: one frame at the scene rate (30 below 1), scaled by timeScale.
float frameTimeStep(const SimSettings& s) {
    const int rate = GetFrameRate();
    const float fps = rate < 1 ? 30.0f : static_cast<float>(rate);
    return 1.0f / fps * s.timeScale;
}

// A pending explosion goes off at the first emitter, or without one at 35 % of the domain's height on its
// axis.
void applyExplosionRequest(const EmitterContext& emitters, SimSettings& s) {
    if (!s.explodeRequest) return;
    s.explodeRequest = 0;
    Point3 centre(0.0f, 0.0f, 0.35f * s.domZ);
    firstEmitterPosition(emitters, centre);
    applyExplosion(centre.x, centre.y, centre.z, s.expRadius, s.expPower * s.sceneScale);
}

// The settle ramp is spent by evaluations that step, not by redraws, held frames or the other fluid
// objects evaluated at the same time: a fill's twelve settling steps reach the solver whoever evaluates.
void spendSettleStep(const SimSettings& s, LiveTimeline& timeline) {
    if (timeline.settleCountdown > 0 && !s.noSettleRamp) --timeline.settleCountdown;
}

LiveFrameResult runLiveFrame(KestrineFluidObject& object, TimeValue t, LiveTimeline& timeline) {
    if (!bringUpLiveSolver(object, t, timeline)) return LiveFrameResult::Blocked;
    SimSettings& s = simSettings();
    const float dt = frameTimeStep(s);
    const int frame = t / std::max(1, s.ticksPerFrame);
    // The step record first: it derives the scene scale from the world scale, which the domain's gravity
    // below takes (a world scale just changed gave the first frame the old gravity). The frame vectors of a
    // domain that moves drive the steps; a dynamic domain and the floating bodies move with each simulated
    // frame, the domain before its step and the bodies after it.
    StepParams params{};
    assembleStepParams(params, s, timeline, dt, frame);
    const FrameVectors frameVectors = domainFrameVectors(object, t, s);
    noteFloatersActive(s);
    applyFrameVectors(params, frameVectors);
    ColliderStepContext colliders;
    attachColliderMotion(params, s, object, t, colliders);
    const EmitterContext emitters{&object, t};
    applyExplosionRequest(emitters, s);
    const HoldDecision holds = checkHolds(s);
    const SteppingResult stepping =
        holds.held() ? SteppingResult::Idle : stepLiveFrames(emitters, s, timeline, params, dt, frame);
    // The rewind asked for a reset: it is carried out in this very evaluation, so that the frame shown (or
    // rendered, or baked) is the restarted run's frame, as a first bring-up at this time would show it.
    if (stepping == SteppingResult::Rewound) return runLiveFrame(object, t, timeline);
    if (stepping == SteppingResult::Stepped) spendSettleStep(s, timeline);
    stampSubstancesWhenDue(object, t, s, timeline, stepping == SteppingResult::Stepped);
    if (stepping == SteppingResult::Stepped && s.impactExportOn) exportFrameImpacts(object, s, timeline);
    runAvalancheStage(object, t, s);
    refreshLiveReadouts(object, s, t, holds.held());
    return LiveFrameResult::Ready;
}

} // namespace

LiveTimeline& liveTimeline() {
    static LiveTimeline timeline;
    return timeline;
}

void markLiveRunKept() {
    liveTimeline().runKept = true;
}

void restartLiveTimeline(LiveTimeline& timeline) {
    timeline.runKept = false;
    timeline.lastFrame = -1;
    timeline.simTime = 0.0f;
    timeline.settleCountdown = kSettleSteps;
    timeline.substancesDirty = true;
    timeline.servedFrame = -1;
    timeline.emitterOwed.clear();
    clearFrameCache();
}

void continueTimelineFrom(LiveTimeline& timeline, const SimSettings& s, int frame) {
    Interface* ip = GetCOREInterface();
    const int start = ip ? ip->GetAnimRange().Start() / std::max(1, GetTicksPerFrame()) : 0;
    timeline.lastFrame = frame;
    timeline.simTime = static_cast<float>(std::max(0, frame - start + 1)) * frameTimeStep(s);
}

void stampSubstancesWhenDue(KestrineFluidObject& object, TimeValue t, SimSettings& s, LiveTimeline& timeline,
                            bool stepped) {
    const std::int32_t key = nodeKindChangeCounter();
    const bool pouring = s.pourIn && stepped && nodeKindCount() > 0;
    if (!timeline.substancesDirty && timeline.substanceStampKey == key && !pouring) return;
    timeline.substancesDirty = false;
    timeline.substanceStampKey = key;
    ++timeline.stampCount;
    stampSubstances(object, t, s, timeline.stampCount);
}

LiveFrameResult evaluateLiveFrame(KestrineFluidObject& object, TimeValue t) {
    LiveTimeline& timeline = liveTimeline();
    timeline.servedFrame = -1;
    const LiveFrameResult result = runLiveFrame(object, t, timeline);
    object.simTime = timeline.simTime;
    object.lastFrame = timeline.lastFrame;
    return result;
}
