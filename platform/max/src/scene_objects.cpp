// The object classes' shared behaviour: render meshes by conversion, the render View's projection, and
// SimpleObject2's evaluation, legacy display, bounds, picking and change handling.
#include "gfx.h"
#include "iparamb2.h"
#include "mesh_picking.h"
#include "simpobj.h"
#include "triobj.h"
#include "viewexp.h"

// Class id used to ask objects for conversion to a triangle mesh object.
const Class_ID triObjectClassID(TRIOBJ_CLASS_ID, 0);

CreateMouseCallBack::~CreateMouseCallBack() = default;
View::~View() = default;

// Parallel projection scales by zoom over pixelSize around the screen centre. Perspective uses the
// focal length from the horizontal fov. Y is flipped so screen y grows downward. Example: screenW
// 800 and fov 90 degrees give focal 400, so the point (1,0,-2) lands at x = 400 + 400/2 = 600.
Point2 View::ViewToScreen(Point3 p) {
    const float halfW = float(screenW) * 0.5f, halfH = float(screenH) * 0.5f;
    if (projType == PROJ_PARALLEL)
        return Point2(halfW + p.x * zoom / pixelSize, halfH - p.y * zoom / pixelSize);
    // Perspective along view -Z with a horizontal field of view fov.
    const float depth = p.z < -1e-6f ? -p.z : 1e-6f;
    const float focal = halfW / std::tan(fov * 0.5f);
    return Point2(halfW + p.x * focal / depth, halfH - p.y * focal / depth);
}

// Copies the converted mesh, so the caller owns the result and needDelete is TRUE. The temporary
// object is deleted unless the conversion returned this object. If conversion is impossible, the
// result is null with needDelete FALSE.
Mesh* GeomObject::GetRenderMesh(TimeValue t, INode*, View&, BOOL& needDelete) {
    needDelete = FALSE;
    if (!CanConvertToType(triObjectClassID)) return nullptr;
    Object* converted = ConvertToType(t, triObjectClassID);
    if (!converted) return nullptr;
    Mesh* mesh = new Mesh(static_cast<TriObject*>(converted)->GetMesh());
    if (converted != this) converted->DeleteThis();
    needDelete = TRUE;
    return mesh;
}

// Rebuilds only when t falls outside ivalid, so emptying ivalid forces the next rebuild.
void SimpleObject2::UpdateMesh(TimeValue t) {
    if (!ivalid.InInterval(t)) BuildMesh(t);
}

ObjectState SimpleObject2::Eval(TimeValue t) {
    UpdateMesh(t);
    return ObjectState(this);
}

// Updates the mesh first so the returned interval describes the current mesh.
Interval SimpleObject2::ObjectValidity(TimeValue t) {
    UpdateMesh(t);
    return ivalid;
}

// Draws nothing for a missing or dead viewport or when OKtoDisplay refuses. With a node, the
// node's object transform places the mesh.
int SimpleObject2::Display(TimeValue t, INode* inode, ViewExp* vpt, int) {
    if (!vpt || !vpt->IsAlive() || !OKtoDisplay(t)) return 0;
    GraphicsWindow* gw = vpt->getGW();
    if (inode) gw->setTransform(inode->GetObjectTM(t));
    mesh.render(gw, nullptr, nullptr, COMP_ALL);
    return 0;
}

int SimpleObject2::HitTest(TimeValue t, INode* inode, int, int, int, IPoint2* p, ViewExp* vpt) {
    if (!vpt || !vpt->IsAlive()) return 0;
    UpdateMesh(t);
    return kfx::max::hitTestMeshObject(mesh, t, inode, p, vpt);
}

void SimpleObject2::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp*, Box3& box) {
    UpdateMesh(t);
    kfx::max::meshWorldBox(mesh, t, inode, box);
}

void SimpleObject2::GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) {
    UpdateMesh(t);
    box = mesh.getBoundingBox();
}

void SimpleObject2::GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm, BOOL) {
    UpdateMesh(t);
    box = mesh.getBoundingBox(tm);
}

int SimpleObject2::CanConvertToType(Class_ID obtype) {
    return obtype == triObjectClassID || obtype == ClassID();
}

// Asking for the object's own class returns this object. A triangle mesh request returns a new
// TriObject holding a copy of the mesh.
Object* SimpleObject2::ConvertToType(TimeValue t, Class_ID obtype) {
    if (obtype == ClassID()) return this;
    if (obtype != triObjectClassID) return nullptr;
    UpdateMesh(t);
    TriObject* tri = CreateNewTriObject();
    tri->mesh = mesh;
    return tri;
}

// Hands out the object's own mesh, so the caller must not delete it.
Mesh* SimpleObject2::GetRenderMesh(TimeValue t, INode*, View&, BOOL& needDelete) {
    UpdateMesh(t);
    needDelete = FALSE;
    return &mesh;
}

RefTargetHandle SimpleObject2::GetReference(int i) {
    return i == 0 ? pblock2 : nullptr;
}

void SimpleObject2::SetReference(int i, RefTargetHandle rtarg) {
    if (i == 0) pblock2 = static_cast<IParamBlock2*>(rtarg);
}

Animatable* SimpleObject2::SubAnim(int i) {
    return i == 0 ? pblock2 : nullptr;
}

// Returns the single block only when its ID matches.
IParamBlock2* SimpleObject2::GetParamBlockByID(BlockID id) {
    return pblock2 && pblock2->ID() == id ? pblock2 : nullptr;
}

RefResult SimpleObject2::NotifyRefChanged(const Interval&, RefTargetHandle hTarget, PartID&,
                                          RefMessage message, BOOL) {
    // A change in the parameter block empties the mesh validity and refreshes the UI.
    if (message == REFMSG_CHANGE && hTarget == pblock2) {
        ivalid.SetEmpty();
        InvalidateUI();
    }
    return REF_SUCCEED;
}

RefResult SimpleObject2::NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                                          SClass_ID sclass, BOOL propagate, RefTargetHandle hTarg,
                                          NotifyDependentsOption option) {
    // Geometry or topology changes empty the mesh validity before the base class passes the
    // message on.
    if (message == REFMSG_CHANGE && (partID & (PART_GEOM | PART_TOPO)) != 0) ivalid.SetEmpty();
    return GeomObject::NotifyDependents(changeInt, partID, message, sclass, propagate, hTarg, option);
}
