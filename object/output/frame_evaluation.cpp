// The host's mesh request and the start of the frame evaluation: re-entry guards, frame timing, the
// choice between cache playback and the live branch, and the placeholder mesh.
#include "object/output/frame_evaluation.h"

#include "editor/far_beyond_controls.h"
#include "editor/setting_keys.h"
#include "foam/foam_snapshot.h"

#include "object/output/cache_playback.h"
#include "object/scene/fluid_object.h"
#include "object/scene/fluid_object_scene.h"
#include "object/output/frame_output.h"
#include "object/output/render_view.h"
#include "object/live/live_stepping.h"
#include "object/settings/settings_record.h"
#include "solver/event_log.h"
#include "surface/gerstner_waves.h"
#include "surface/ocean_skirt.h"

#include <maxapi.h>

#include <algorithm>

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

void buildPlaceholderMesh(Mesh& mesh, const SimSettings& s) {
    const float x = s.domX * 0.5f, y = s.domY * 0.5f;
    mesh.setNumVerts(8);
    mesh.setNumFaces(2);
    const Point3 base[4] = {{-x, -y, 0.0f}, {x, -y, 0.0f}, {x, y, 0.0f}, {-x, y, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        mesh.setVert(i, base[i]);
        mesh.setVert(i + 4, base[i] + Point3(0.0f, 0.0f, s.domZ));
    }
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[1].setVerts(0, 2, 3);
    for (int f = 0; f < 2; ++f) {
        mesh.faces[f].setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
        mesh.faces[f].setSmGroup(1);
    }
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}

bool evaluateFrame(KestrineFluidObject& object, TimeValue t) {
    EvaluationGuard guard(evaluationFlag);
    bool built = false;
    if (guard.entered()) {
        // Whatever this evaluation builds, a surface built says so itself.
        object.surfaceFaces = 0;
        SimSettings& s = simSettings();
        s.ticksPerFrame = ticksPerFrameAt(GetFrameRate());
        applySettingKeys(t);
        warnSettingsFarBeyondTheirSliders(s);
        const bool fromCache = s.playFromCache && s.cacheStem[0] != u'\0';
        const bool played = fromCache && playCacheFrame(object, t);
        if (fromCache && !played)
            logEventFolded(kEventWarn, "cache",
                           "frame %d is not in the cache - the live simulation runs instead",
                           t / std::max(s.ticksPerFrame, 1));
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
    // A kept mesh already carries its detail waves and skirt.
    if (evaluateFrame(*this, t)) {
        SimSettings& s = simSettings();
        s.rippleVerts = detailWavesOn(s) ? applyDetailWaves(mesh, s, simTime) : 0;
        buildOceanSkirt(*this, mesh);
    }
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
