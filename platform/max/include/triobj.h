// TriObject: a static triangle mesh object (scene meshes, converted objects). It saves its mesh with the
// scene and is valid forever.
#pragma once

#include "object.h"

class CoreExport TriObject : public GeomObject {
public:
    Mesh mesh;

    TriObject() = default;
    Mesh& GetMesh() { return mesh; }

    Class_ID ClassID() override { return triObjectClassID; }
    void GetClassName(MSTR& s, bool localized = true) const override { s = MSTR(_M("Editable Mesh")); }
    const MCHAR* GetObjectName(bool localized = true) const override { return _M("Mesh"); }
    // Null: the class has no interactive mouse creation.
    CreateMouseCallBack* GetCreateMouseCallBack() override { return nullptr; }
    // Returns itself without rebuilding: the stored mesh is the state at every time, which is why
    // ObjectValidity answers FOREVER.
    ObjectState Eval(TimeValue t) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue t) override { return FOREVER; }
    int HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) override;
    void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) override;
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
    // Converts only to its own class; the inherited ConvertToType then returns this object, so
    // callers have nothing to delete.
    int CanConvertToType(Class_ID obtype) override { return obtype == triObjectClassID; }
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;
    // Accepts and ignores every message; the object keeps no references of its own, so nothing it
    // depends on can change.
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override {
        return REF_SUCCEED;
    }
    RefTargetHandle Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
};

// Returns a new TriObject whose mesh the caller fills through GetMesh.
CoreExport TriObject* CreateNewTriObject();
