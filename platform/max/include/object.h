// The object classes of the scene: BaseObject (hit test, bounds, creation), Object (evaluation and
// validity), GeomObject (render mesh); ObjectState, the mouse creation callback and the render View.
#pragma once

#include "box3.h"
#include "mesh.h"
#include "plugapi.h"
#include "point2.h"
#include "ref.h"
#include "viewexp.h"

class INode;
class Object;

#define TRIOBJ_CLASS_ID 0x0009

#define HITTYPE_POINT 1
#define HITTYPE_BOX 2
#define HITTYPE_CIRCLE 3

#define MOUSE_ABORT 0
#define MOUSE_IDLE 0
#define MOUSE_POINT 1
#define MOUSE_MOVE 2
#define MOUSE_DBLCLICK 3
#define MOUSE_INIT 4
#define MOUSE_UNINIT 5
#define MOUSE_FREEMOVE 6

#define CREATE_CONTINUE 1
#define CREATE_STOP 0
#define CREATE_ABORT -1

#define PROJ_PERSPECTIVE 0
#define PROJ_PARALLEL 1

extern CoreExport const Class_ID triObjectClassID;

class CoreExport ObjectState {
public:
    Object* obj = nullptr;

    ObjectState() = default;
    explicit ObjectState(Object* ob) : obj(ob) {}
};

class CoreExport CreateMouseCallBack {
public:
    virtual ~CreateMouseCallBack();
    // One mouse event of an interactive creation: CREATE_CONTINUE, CREATE_STOP or CREATE_ABORT.
    // `mat` is the new node's transform in construction-plane coordinates.
    virtual int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) = 0;
    virtual int override(int mode) { return mode; }
    virtual BOOL TolerateOrthoMode() { return FALSE; }
};

// The camera of a render: world-to-view transform and projection.
class CoreExport View {
public:
    virtual ~View();
    // Projects a view-space point to the render's pixel grid.
    virtual Point2 ViewToScreen(Point3 p);

    float zoom = 1.0f;
    int projType = PROJ_PERSPECTIVE;
    float fov = 0.7853982f;
    float pixelSize = 1.0f;
    int screenW = 640;
    int screenH = 480;
    Matrix3 affineTM;
    Matrix3 worldToView;
};

class CoreExport BaseObject : public ReferenceTarget {
public:
    // Returns non-zero when the object is hit at screen point p in viewport vpt.
    virtual int HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                        ViewExp* vpt) {
        return 0;
    }
    // Draws the object in a legacy viewport; returns 0.
    virtual int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) { return 0; }
    virtual void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) { box.Init(); }
    virtual void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) { box.Init(); }
    virtual CreateMouseCallBack* GetCreateMouseCallBack() = 0;
    virtual const MCHAR* GetObjectName(bool localized = true) const { return _M("Object"); }
};

class CoreExport Object : public BaseObject {
public:
    // The object's state at t; objects that build geometry rebuild it here when t lies outside their
    // validity.
    virtual ObjectState Eval(TimeValue t) = 0;
    virtual Interval ObjectValidity(TimeValue t) { return FOREVER; }
    virtual void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) {
        box.Init();
    }
    virtual int CanConvertToType(Class_ID obtype) { return obtype == ClassID(); }
    // An object of the asked class; the caller deletes it when it is not this object.
    virtual Object* ConvertToType(TimeValue t, Class_ID obtype) {
        return CanConvertToType(obtype) ? this : nullptr;
    }
    virtual int IsRenderable() { return TRUE; }
    // The object at the bottom of a node's modifier stack; an object that is no stack is its own base.
    virtual Object* FindBaseObject() { return this; }
    virtual void InitNodeName(MSTR& s) { s = MSTR(GetObjectName()); }
};

class CoreExport GeomObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    // The mesh to render at t; needDelete tells the caller to delete it after use.
    virtual Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete);
};
