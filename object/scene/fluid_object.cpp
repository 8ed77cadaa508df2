// The fluid domain object: construction and destruction with the live-object list, names, bounds,
// cloning, and the grow-only display buffers. Evaluation, creation, the rollup and the scene chunks
// have files of their own.
#include "object/scene/fluid_object.h"

#include "object/live/dynamic_domain.h"
#include "object/output/viewport_items.h"
#include "object/scene/drag_pump.h"
#include "object/scene/fluid_object_scene.h"
#include "object/scene/object_windows.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"

#include <gfx.h>

#include <algorithm>
#include <new>

namespace {

std::vector<KestrineFluidObject*>& liveList() {
    static std::vector<KestrineFluidObject*> objects;
    return objects;
}

} // namespace

bool DisplayBuffer::grow(int n) {
    if (n <= capacity_) return true;
    records_.reset(new (std::nothrow) float4[std::size_t(n)]);
    capacity_ = records_ ? n : 0;
    return records_ != nullptr;
}

const std::vector<KestrineFluidObject*>& liveFluidObjects() {
    return liveList();
}

IParamBlock2* newestFluidParamBlock() {
    return liveList().empty() ? nullptr : liveList().back()->pblock2;
}

bool isFluidObject(Object* object) {
    return object && object->SuperClassID() == GEOMOBJECT_CLASS_ID && object->ClassID() == kFluidClassId;
}

KestrineFluidObject::KestrineFluidObject() : viewportItems_(std::make_unique<FluidViewportItems>()) {
    liveList().push_back(this);
    enableDragPump(true);
    KestrineFluidClassDesc.MakeAutoParamBlocks(this);
}

KestrineFluidObject::~KestrineFluidObject() {
    auto& objects = liveList();
    objects.erase(std::find(objects.begin(), objects.end(), this));
    if (objects.empty()) enableDragPump(false);
    // The scene's last domain leaving takes the roles of the other nodes with it: a later domain starts
    // without colliders or emitters of a simulation that is gone.
    if (isLastFluidDomain(*this)) {
        if (const auto close = fluidObjectWindows().closeEditor) close();
        resetDynamicDomainState();
        clearSceneNodeLists();
    }
}

void KestrineFluidObject::GetClassName(MSTR& s, bool) const {
    s = MSTR(_M("KestrineFluid"));
}

const MCHAR* KestrineFluidObject::GetObjectName(bool) const {
    return _M("KestrineFluid");
}

void KestrineFluidObject::GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) {
    SimpleObject2::GetLocalBoundBox(t, inode, vp, box);
    const SimSettings& s = simSettings();
    box += Point3(-s.domX * 0.5f, -s.domY * 0.5f, 0.0f);
    box += Point3(s.domX * 0.5f, s.domY * 0.5f, s.domZ);
}

void KestrineFluidObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) {
    SimpleObject2::GetWorldBoundBox(t, inode, vp, box);
    if (!inode) return;
    // The vertex ticks of the node would draw a tick on every display particle; they stay off.
    if (inode->GetVertTicks()) inode->SetVertTicks(0);
    simSettings().cloudTicksArmed = inode->GetVertTicks();
}

int KestrineFluidObject::HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                                 ViewExp* vpt) {
    if (!vpt || !vpt->IsAlive() || !inode) return 0;
    if (mesh.getNumFaces() > 0 && SimpleObject2::HitTest(t, inode, type, crossing, flags, p, vpt)) return 1;
    // An empty mesh is still picked by the domain box's twelve edges.
    const SimSettings& s = simSettings();
    const float x = s.domX * 0.5f, y = s.domY * 0.5f, z = s.domZ;
    const Point3 corners[8] = {{-x, -y, 0.0f}, {x, -y, 0.0f}, {x, y, 0.0f}, {-x, y, 0.0f},
                               {-x, -y, z},    {x, -y, z},    {x, y, z},    {-x, y, z}};
    constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                   {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    GraphicsWindow* gw = vpt->getGW();
    HitRegion region;
    MakeHitRegion(region, type, crossing, 4, p);
    gw->setHitRegion(&region);
    gw->clearHitCode();
    const DWORD limits = gw->getRndLimits();
    gw->setRndLimits((limits & ~DWORD(GW_Z_BUFFER)) | GW_PICK | GW_WIREFRAME);
    gw->setTransform(inode->GetObjectTM(t));
    for (const auto& edge : kEdges) {
        Point3 line[2] = {corners[edge[0]], corners[edge[1]]};
        gw->segment(line, 1);
    }
    const int hit = gw->checkHitCode();
    gw->setRndLimits(limits);
    gw->clearHitCode();
    return hit;
}

RefTargetHandle KestrineFluidObject::Clone(RemapDir& remap) {
    auto* clone = new KestrineFluidObject();
    clone->ReplaceReference(0, remap.CloneRef(pblock2));
    clone->ivalid.SetEmpty();
    BaseClone(this, clone, remap);
    return clone;
}
