// KFXFoamObj, "KestrineFoam": the whitewater render object. It shows only its line mark in the viewport;
// at render time it turns the simulation's whitewater pool into sprites, spheres or cellular walls, every
// face carrying the whitewater class as its material id.
#pragma once

#include "foam/whitewater_meshes.h"
#include "object/output/viewport_items.h"

#include <Graphics/IObjectDisplay2.h>
#include <iparamb2.h>
#include <simpobj.h>

#include <memory>
#include <string>

// Parameter ids of foamObjParamBlockDesc (stored in scenes: never renumber). Id 0 is the list of liquids.
namespace foam_obj_param {
enum : ParamID {
    liquids = 0,
    mode = 1,
    size = 2,
    pointSize = 3,
    sizeVariation = 4,
    sphereDetail = 5,
    maxDrawn = 6,
    foam = 7,
    spray = 8,
    bubbles = 9,
    mist = 10,
    foamSize = 11,
    spraySize = 12,
    bubbleSize = 13,
    mistSize = 14,
    mergeRadius = 15,
    wallLevel = 16,
    wallCurvature = 17,
    cellDetail = 18,
};
} // namespace foam_obj_param

extern ClassDesc2& KFXFoamObjClassDesc;
extern ParamBlockDesc2 foamObjParamBlockDesc;

// The emblem and "KESTRINEFOAM" at the object's origin, sized from the mark size and the smaller domain
// side; rebuilt only when either changes.
class KFXFoamMarkItem : public FluidRenderItem {
public:
    KFXFoamMarkItem() : FluidRenderItem(MaxSDK::Graphics::PrimitiveLineList) {}
    void Realize(MaxSDK::Graphics::DrawContext& drawContext) override;

private:
    SegmentList segments_;
    float builtSize_ = -1.0f, builtMeasure_ = -1.0f;
};

class KFXFoamObj : public SimpleObject2, public MaxSDK::Graphics::IObjectDisplay2 {
public:
    KFXFoamObj();

    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& s, bool localized = true) const override { s = MSTR(_M("KestrineFoam")); }
    Class_ID ClassID() override;
    const MCHAR* GetObjectName(bool localized = true) const override { return _M("KestrineFoam"); }
    BaseInterface* GetInterface(Interface_ID id) override;
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev = nullptr) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next = nullptr) override;
    RefTargetHandle Clone(RemapDir& remap) override;
    // Everything the object keeps is in its parameter block: a data chunk holding anything is another
    // class's data and is refused.
    IOResult Load(ILoad* iload) override;
    CreateMouseCallBack* GetCreateMouseCallBack() override;
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;
    void BuildMesh(TimeValue t) override;
    void InvalidateUI() override { ivalid.SetEmpty(); }

    bool PrepareDisplay(const MaxSDK::Graphics::UpdateDisplayContext& displayContext) override {
        return true;
    }
    bool UpdatePerNodeItems(const MaxSDK::Graphics::UpdateDisplayContext& displayContext,
                            MaxSDK::Graphics::UpdateNodeContext& nodeContext,
                            MaxSDK::Graphics::IRenderItemContainer& targetRenderItemContainer) override;

    // The render look of the block at t.
    foam::WhitewaterLook lookAt(TimeValue t);
    // What went wrong or was changed in the last render mesh (empty when nothing did).
    const std::string& renderStatus() const { return renderStatus_; }
    const KFXFoamMarkItem* markItem() const { return mark_.get(); }

private:
    Mesh renderMesh_;
    std::unique_ptr<KFXFoamMarkItem> mark_;
    std::string renderStatus_;
};
