// INode: a scene node with a stable 32-bit handle, a name, a parent and children, a transform (static or
// keyed, interpolated at any time), an object offset and a reference to its object. It caches its
// object's evaluated state until the time leaves the state's validity or the object announces a change.
#pragma once

#include "object.h"
#include "quat.h"

#include <memory>

struct NodeRecord;

class CoreExport INode : public ReferenceTarget {
public:
    ~INode() override;

    const MCHAR* GetName();
    void SetName(const MCHAR* s);
    ULONG GetHandle();
    BOOL IsRootNode();
    INode* GetParentNode();
    int NumberOfChildren();
    INode* GetChildNode(int i);
    // Makes `child` a child of this node; with keepTM its world transform at the current time is kept.
    void AttachChild(INode* child, int keepTM = 1);
    void Detach(TimeValue t, int keepTM = 1);

    Object* GetObjectRef();
    void SetObjectRef(Object* obj);
    // The object's state at t; the object is evaluated only when the cached state is not valid at t.
    const ObjectState& EvalWorldState(TimeValue time, BOOL evalHidden = TRUE);
    // Forgets the cached state, so the next evaluation asks the object again.
    void InvalidateWS();

    // World transform of the node (its pivot) at t.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    // Sets the world transform at t: a static node takes it; a keyed node gets a key at t.
    void SetNodeTM(TimeValue t, Matrix3& tm);
    // World transform of the object: the object offset followed by the node transform.
    Matrix3 GetObjectTM(TimeValue time, Interval* valid = nullptr);
    Matrix3 GetObjTMBeforeWSM(TimeValue time, Interval* valid = nullptr) { return GetObjectTM(time, valid); }
    Matrix3 GetObjTMAfterWSM(TimeValue time, Interval* valid = nullptr) { return GetObjectTM(time, valid); }
    Point3 GetObjOffsetPos();
    void SetObjOffsetPos(Point3 p);
    Quat GetObjOffsetRot();
    void SetObjOffsetRot(Quat q);

    BOOL IsHidden(DWORD hflags = 0, BOOL forRenderer = FALSE);
    void Hide(BOOL onOff);
    int Selected();

    // Per-node display switches of the viewport.
    int GetVertTicks();
    void SetVertTicks(int onOff);
    int GetCVertMode();
    void SetCVertMode(int onOff);
    int GetShadeCVerts();
    void SetShadeCVerts(int onOff);

    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(BASENODE_CLASS_ID, 0); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

protected:
    void SetReference(int i, RefTargetHandle rtarg) override;

private:
    friend struct NodeRecord;
    INode();
    std::unique_ptr<NodeRecord> record_;
};
