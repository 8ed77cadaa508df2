// SimpleObject2: a procedural object with one parameter block, a built mesh and the mesh's validity.
// Eval rebuilds the mesh through BuildMesh when ivalid does not contain the time.
#pragma once

#include "object.h"

class CoreExport SimpleObject2 : public GeomObject {
public:
    IParamBlock2* pblock2 = nullptr;
    Mesh mesh;
    Interval ivalid;

    // Builds `mesh` for t and sets `ivalid` to the time range the result holds for.
    virtual void BuildMesh(TimeValue t) = 0;
    virtual BOOL OKtoDisplay(TimeValue t) { return TRUE; }
    virtual void InvalidateUI() {}
    void UpdateMesh(TimeValue t);

    ObjectState Eval(TimeValue t) override;
    // The legacy viewport: the mesh as it stands, drawn under the node's object transform.
    int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) override;
    Interval ObjectValidity(TimeValue t) override;
    // Hit when the point lies on a face of the mesh as drawn by the node (4-pixel tolerance).
    int HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) override;
    void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) override;
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
    int CanConvertToType(Class_ID obtype) override;
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override;
    MSTR SubAnimName(int i, bool localized = true) override { return MSTR(_M("Parameters")); }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock2 : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override;

    // A change of the parameter block empties the mesh validity, so the next evaluation rebuilds.
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    // The object's own change announcement (geometry or topology) also empties the validity: a plug-in
    // that says "I changed" is rebuilt at the next evaluation even at an unchanged time.
    RefResult NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                               SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE,
                               RefTargetHandle hTarg = nullptr,
                               NotifyDependentsOption option = REFNOTIFY_ALLOW_OPT_OUT) override;

protected:
    void SetReference(int i, RefTargetHandle rtarg) override;
};
