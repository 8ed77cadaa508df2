// The host's mesh request and the start of the frame evaluation: re-entry guards, frame timing, and the
// choice between cache playback and the live branch.
#include "object/output/frame_evaluation.h"

#include "object/settings/far_beyond_controls.h"
#include "object/output/foam_snapshot.h"
#include "settings/setting_keys.h"

#include "object/output/cache_playback.h"
#include "object/scene/fluid_object.h"
#include "object/scene/fluid_object_scene.h"
#include "object/output/frame_output.h"
#include "object/output/render_view.h"
#include "object/live/live_stepping.h"
#include "settings/settings_record.h"
#include "solver/core/event_log.h"
#include "surface/looks/gerstner_waves.h"
#include "object/surface/object_looks.h"

#include <maxapi.h>

#include <algorithm>
#include <new>

namespace {

// One flag for the mesh request and one for the evaluation: a redraw triggered inside an evaluation
// must not evaluate again.
uint8_t buildMeshFlag = 0;
uint8_t evaluationFlag = 0;

// The frame the foam mask textures map shading points into: the rendered node's transform during a render
// request, else that of the node holding the object at t; false when no node holds it.
bool domainTransform(KestrineFluidObject& object, TimeValue t, Matrix3& tm) {
    const RenderNodeTransform& rendered = renderNodeTransform();
    if (object.renderMode && rendered.valid) {
        tm = rendered.tm;
        return true;
    }
    INode* node = nodeOf(&object);
    if (node) tm = node->GetObjectTM(t);
    return node != nullptr;
}

} // namespace

int ticksPerFrameAt(int frameRate) {
    const int ticks = frameRate >= 1 ? TIME_TICKSPERSEC / frameRate : 0;
    return ticks >= 1 ? ticks : 160;
}

bool evaluateFrame(KestrineFluidObject& object, TimeValue t) {
    EvaluationGuard guard(evaluationFlag);
    bool built = false;
    if (guard.entered()) {
        // Whatever this evaluation builds, a surface built says so itself.
        object.surfaceFaces = 0;
        SimSettings& s = simSettings();
        s.ticksPerFrame = ticksPerFrameAt(GetFrameRate());
        const int frame = t / s.ticksPerFrame;
        // What this evaluation logs (a step, a cache frame, a bake's frame) concerns this frame.
        setEventFrame(frame);
        applySettingKeys(t);
        warnSettingsFarBeyondTheirSliders(s);
        const bool fromCache = s.playFromCache && s.cacheStem[0] != u'\0';
        const bool played = fromCache && playCacheFrame(object, t);
        if (fromCache && !played)
            logEventFolded(kEventWarn, "cache",
                           "frame %d is not in the cache - the live simulation runs instead", frame);
        if (!played) {
            if (evaluateLiveFrame(object, t) == LiveFrameResult::Blocked)
                showBlockedOutput(object.mesh, s);
            else
                assembleFrameOutput(object, t);
        }
        built = true;
        // The foam mask textures sample this copy on render threads, never the solver itself.
        Matrix3 domainToWorld;
        publishFoamSnapshot(t, domainTransform(object, t, domainToWorld) ? &domainToWorld : nullptr);
    }
    object.ivalid.SetInstant(t);
    return built;
}

void KestrineFluidObject::BuildMesh(TimeValue t) {
    EvaluationGuard guard(buildMeshFlag);
    if (!guard.entered() && !renderMode) {
        ivalid.SetInstant(t);
        return;
    }
    if (!placedInScene_) placedInScene_ = heldByNode(this);
    try {
        // A kept mesh already carries its detail waves and skirt.
        if (evaluateFrame(*this, t)) {
            SimSettings& s = simSettings();
            s.rippleVerts = detailWavesOn(s) ? applyDetailWaves(mesh, s, simTime) : 0;
            buildOceanSkirt(*this, mesh);
        }
    } catch (const std::bad_alloc&) {
        // No exception may leave the plug-in: the host would end, and the user's unsaved work with it. The
        // next evaluation tries again.
        logEvent(kEventError, "frame",
                 "the computer's memory ran out while the frame was evaluated - it shows no mesh");
        mesh.FreeAll();
        ivalid.SetInstant(t);
    }
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
