// KFXFoamObj: the empty viewport mesh, the mark, one-click creation and the render mesh. The render mesh
// stages at most maxDrawn particles of the live pool (whatever the fluid object's last evaluation left)
// and builds the chosen look in the object's own space, facing the render's camera.
#include "foam/foam_object.h"

#include "settings/settings_record.h"
#include "particles/staging.h"
#include "solver/core/event_log.h"
#include "solver/solver.h"

#include <maxapi.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr const char* kMarkText = "KESTRINEFOAM";
constexpr int kMarkVisibilityGroup = 3;

// The rebuild check treats changes under 0.0001 as no change.
bool near(float a, float b) {
    return std::fabs(a - b) < 0.0001f;
}

// One click places the object at the snapped point.
class FoamCreateCB : public CreateMouseCallBack {
public:
    // The first point, on press or move, places the object at the snapped point; any later point
    // ends creation, so one click creates it. An abort or a dead viewport cancels.
    int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override {
        if (!vpt || !vpt->IsAlive() || msg == MOUSE_ABORT) return CREATE_ABORT;
        if (msg == MOUSE_POINT || msg == MOUSE_MOVE) {
            if (point == 0) {
                IPoint2 snapped;
                mat.SetTrans(vpt->SnapPoint(m, snapped));
                return CREATE_CONTINUE;
            }
            return CREATE_STOP;
        }
        return CREATE_CONTINUE;
    }
    // Set by GetCreateMouseCallBack; proc does not read it.
    KFXFoamObj* object = nullptr;
};

// A single shared instance that GetCreateMouseCallBack points at the object being created.
FoamCreateCB foamCreateCB;

Point3 unitOr(const Point3& v, const Point3& fallback, bool& ok) {
    const float len = v.Length();
    // Lengths up to 1e-6 count as degenerate and take the fallback.
    ok = len > 0.000001f;
    return ok ? v / len : fallback;
}

// The camera's axes and position in the object's space.
foam::SpriteView spriteViewOf(TimeValue t, INode* node, View& view) {
    const Matrix3 cameraToWorld = Inverse(view.worldToView);
    // Rows 0 and 1 of camera-to-world are the camera's right and up axes, and its translation is
    // the camera position.
    Point3 right = cameraToWorld.GetRow(0), up = cameraToWorld.GetRow(1), camera = cameraToWorld.GetTrans();
    if (node) {
        const Matrix3 worldToObject = Inverse(node->GetObjectTM(t));
        // Axes use VectorTransform, so the object's translation does not shift them; the camera
        // position takes the full transform.
        right = worldToObject.VectorTransform(right);
        up = worldToObject.VectorTransform(up);
        camera = camera * worldToObject;
    }
    foam::SpriteView v;
    bool rightOk = false, upOk = false;
    right = unitOr(right, Point3(1.0f, 0.0f, 0.0f), rightOk);
    up = unitOr(up, Point3(0.0f, 0.0f, 1.0f), upOk);
    // If either axis is degenerate, both fall back together, so right and up stay a matching
    // perpendicular pair.
    v.right = rightOk && upOk ? right : Point3(1.0f, 0.0f, 0.0f);
    v.up = rightOk && upOk ? up : Point3(0.0f, 0.0f, 1.0f);
    v.camera = camera;
    v.perspective = view.projType == PROJ_PERSPECTIVE;
    v.tanHalfFov = std::tan(view.fov * 0.5f);
    Interface* ip = GetCOREInterface();
    // Without a core interface the width defaults to 640.
    v.renderWidth = ip ? ip->GetRendWidth() : 640;
    return v;
}

} // namespace

void KFXFoamMarkItem::Realize(MaxSDK::Graphics::DrawContext&) {
    const SimSettings& s = simSettings();
    // A mark size outside 0.05 to 20 counts as 1, and a domain side under 0.0001 counts as 100.
    // Example: size 1 and side 100 give a letter size of 3.5.
    const float markSize = s.markSize >= 0.05f && s.markSize <= 20.0f ? s.markSize : 1.0f;
    float measure = std::min(s.domX, s.domY);
    if (measure < 0.0001f) measure = 100.0f;
    // Skips the rebuild when neither input changed and segments already exist.
    if (near(markSize, builtSize_) && near(measure, builtMeasure_) && !segments_.points.empty()) return;
    builtSize_ = markSize;
    builtMeasure_ = measure;
    segments_.clear();
    const float size = 0.035f * measure * markSize;
    buildMarkLogo(segments_, 0.0f, 0.0f, size);
    buildMarkText(segments_, 0.0f, 0.0f, size, kMarkText);
    upload(segments_.points, segments_.colours);
}

KFXFoamObj::KFXFoamObj() {
    // Creates the parameter block in reference 0, which the rest of the class reads as pblock2.
    KFXFoamObjClassDesc.MakeAutoParamBlocks(this);
}

Class_ID KFXFoamObj::ClassID() {
    return KFXFoamObjClassDesc.ClassID();
}

BaseInterface* KFXFoamObj::GetInterface(Interface_ID id) {
    // Answering the display interface lets the viewport request the mark through
    // UpdatePerNodeItems.
    if (id == IOBJECT_DISPLAY2_INTERFACE_ID) return static_cast<IObjectDisplay2*>(this);
    return SimpleObject2::GetInterface(id);
}

void KFXFoamObj::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    SimpleObject2::BeginEditParams(ip, flags, prev);
    KFXFoamObjClassDesc.BeginEditParams(ip, this, flags, prev);
}

void KFXFoamObj::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    KFXFoamObjClassDesc.EndEditParams(ip, this, flags, next);
    SimpleObject2::EndEditParams(ip, flags, next);
}

IOResult KFXFoamObj::Load(ILoad* iload) {
    const IOResult result = iload->OpenChunk();
    if (result == IO_OK) iload->CloseChunk();
    // Only an empty stream loads: OpenChunk returns IO_END at once when there are no chunks, and
    // any chunk found leads to IO_ERROR.
    return result == IO_END ? IO_OK : IO_ERROR;
}

RefTargetHandle KFXFoamObj::Clone(RemapDir& remap) {
    KFXFoamObj* copy = new KFXFoamObj();
    // The clone gets its own copy of the parameter block through the remap, so copies do not share
    // settings.
    copy->ReplaceReference(0, remap.CloneRef(pblock2));
    BaseClone(this, copy, remap);
    return copy;
}

CreateMouseCallBack* KFXFoamObj::GetCreateMouseCallBack() {
    foamCreateCB.object = this;
    return &foamCreateCB;
}

// The viewport mesh is always empty and never needs rebuilding; GetRenderMesh also returns it when
// nothing is staged.
void KFXFoamObj::BuildMesh(TimeValue) {
    mesh.setNumVerts(0);
    mesh.setNumFaces(0);
    ivalid = FOREVER;
}

bool KFXFoamObj::UpdatePerNodeItems(const MaxSDK::Graphics::UpdateDisplayContext&,
                                    MaxSDK::Graphics::UpdateNodeContext&,
                                    MaxSDK::Graphics::IRenderItemContainer& container) {
    // The mark item is created once and reused, with a new handle wrapping it on each call.
    if (!mark_) mark_ = std::make_unique<KFXFoamMarkItem>();
    MaxSDK::Graphics::CustomRenderItemHandle handle;
    handle.Initialize();
    handle.SetCustomImplementation(mark_.get());
    handle.SetVisibilityGroup(kMarkVisibilityGroup);
    container.AddRenderItem(handle);
    return true;
}

foam::WhitewaterLook KFXFoamObj::lookAt(TimeValue t) {
    using namespace foam_obj_param;
    foam::WhitewaterLook look;
    // Without a block the look keeps WhitewaterLook's defaults.
    if (!pblock2) return look;
    Interval valid = FOREVER;
    // Each class counts as enabled if its value cannot be read.
    int on[foam::kDrawClasses] = {1, 1, 1, 1};
    pblock2->GetValue(mode, t, look.mode, valid);
    pblock2->GetValue(size, t, look.size, valid);
    pblock2->GetValue(pointSize, t, look.pointSize, valid);
    pblock2->GetValue(sizeVariation, t, look.sizeVariation, valid);
    pblock2->GetValue(sphereDetail, t, look.sphereDetail, valid);
    // Both arrays follow the class order of look.enabled and look.sizeFactor.
    const ParamID enables[foam::kDrawClasses] = {foam_obj_param::foam, spray, bubbles, mist};
    const ParamID factors[foam::kDrawClasses] = {foamSize, spraySize, bubbleSize, mistSize};
    for (int c = 0; c < foam::kDrawClasses; ++c) {
        pblock2->GetValue(enables[c], t, on[c], valid);
        look.enabled[static_cast<std::size_t>(c)] = on[c] != 0;
        pblock2->GetValue(factors[c], t, look.sizeFactor[static_cast<std::size_t>(c)], valid);
    }
    pblock2->GetValue(mergeRadius, t, look.mergeRadius, valid);
    pblock2->GetValue(wallLevel, t, look.wallLevel, valid);
    pblock2->GetValue(wallCurvature, t, look.wallCurvature, valid);
    pblock2->GetValue(cellDetail, t, look.cellDetail, valid);
    return look;
}

Mesh* KFXFoamObj::GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) {
    // The returned mesh is always a member of the object, so the renderer must not delete it.
    needDelete = FALSE;
    // Cleared first, so the status reports only this render.
    renderStatus_.clear();
    const foam::WhitewaterLook look = lookAt(t);
    int maxDrawnValue = 0;
    Interval valid = FOREVER;
    if (pblock2) pblock2->GetValue(foam_obj_param::maxDrawn, t, maxDrawnValue, valid);
    foam::StagedWhitewater whitewater;
    int staged = 0;
    if (maxDrawnValue > 0) {
        try {
            // Buffers are sized to maxDrawn before staging; a failed allocation is caught, and the
            // render comes out empty with a warning.
            whitewater.points.resize(static_cast<std::size_t>(maxDrawnValue));
            whitewater.velocities.resize(static_cast<std::size_t>(maxDrawnValue));
            staged =
                readWhitewaterSample(whitewater.points.data(), maxDrawnValue, whitewater.velocities.data());
        } catch (const std::bad_alloc&) {
            renderStatus_ = "whitewater render: no memory to stage the whitewater - rendered empty";
        }
    }
    // With nothing staged, the empty viewport mesh is returned, and a warning is logged only if
    // there was a failure.
    if (staged <= 0) {
        if (!renderStatus_.empty()) logEvent(kEventWarn, "foam", "%s", renderStatus_.c_str());
        BuildMesh(t);
        return &mesh;
    }
    // The buffers are trimmed to the count actually staged before the builders see them.
    whitewater.points.resize(static_cast<std::size_t>(staged));
    whitewater.velocities.resize(static_cast<std::size_t>(staged));
    const foam::SpriteView sprites = spriteViewOf(t, inode, view);
    bool built = false;
    // Mode 3 builds cellular walls; if that fails or yields no faces, it falls through to spheres.
    if (look.mode == 3)
        built = foam::buildFoamCells(renderMesh_, whitewater, look, renderStatus_) &&
                renderMesh_.getNumFaces() > 0;
    // Modes 1 to 3 that produced no cells build spheres; mode 0 and any other value build sprites.
    if (!built && (look.mode >= 1 && look.mode <= 3))
        foam::buildFoamSpheres(renderMesh_, whitewater, look, sprites, renderStatus_);
    else if (!built)
        foam::buildFoamSprites(renderMesh_, whitewater, look, sprites, renderStatus_);
    // Any status a builder set is logged as a warning, but the mesh is still returned.
    if (!renderStatus_.empty()) logEvent(kEventWarn, "foam", "%s", renderStatus_.c_str());
    return &renderMesh_;
}
