// Materials and texture maps as the host sees them: MtlBase, Texmap and the ShadeContext a renderer
// passes to a map's evaluation. Evaluation may run on many render threads at once, one context each.
#pragma once

#include "acolor.h"
#include "bitarray.h"
#include "matrix3.h"
#include "plugapi.h"
#include "ref.h"

class Bitmap;
class RenderGlobalContext;
class Texmap;
class ParamDlg;
class IMtlParams;

// LocalRequirements bits: what a map needs the renderer to supply.
#define MTLREQ_UV (1 << 4)
#define MTLREQ_VIEW_DEP (1 << 6) // the value depends on the view
#define MTLREQ_XYZ (1 << 15)     // the map reads the point in space, not texture coordinates

// Where a map is used: the slot type the material editor hands a new map (InitSlotType) and that the map
// reports back (MapSlotType).
#define MAPSLOT_TEXTURE 0
#define MAPSLOT_ENVIRON 1
#define MAPSLOT_DISPLACEMENT 2
#define MAPSLOT_BACKGROUND 3

// GetTextureTiling bits: how texture coordinates outside 0..1 repeat.
#define U_WRAP (1 << 0)
#define V_WRAP (1 << 1)
#define U_MIRROR (1 << 2)
#define V_MIRROR (1 << 3)

// The material browser's category of procedural 3D maps.
#define TEXMAP_CAT_3D _M("3D Maps")

// Frames the shade context converts points and vectors between; its own frame is camera space.
enum RefFrame { REF_CAMERA = 0, REF_WORLD = 1, REF_OBJECT = 2 };

class CoreExport ShadeContext {
public:
    virtual ~ShadeContext();

    // Whether maps are evaluated at all for this sample.
    BOOL doMaps = TRUE;
    BOOL filterMaps = TRUE;
    BOOL shadow = FALSE;
    BOOL backFace = FALSE;
    int mtlNum = 0;
    // Non-null while a renderer (not the material editor) shades.
    RenderGlobalContext* globContext = nullptr;

    virtual TimeValue CurTime() = 0;
    virtual BOOL InMtlEditor() = 0;
    // Shading point in camera space and in object space.
    virtual Point3 P() = 0;
    virtual Point3 PObj() = 0;
    // Texture coordinates of the point in map channel `channel`. The default is channel 0, the vertex
    // colours, not the first texture channel (1): callers name the channel they mean.
    virtual Point3 UVW(int channel = 0) = 0;

    // Camera space to `ito`, and `ifrom` to camera space. Vectors ignore translation; the NoScale form
    // also ignores the frame's scale, turning the vector by the rotation only.
    virtual Point3 PointTo(const Point3& p, RefFrame ito) = 0;
    virtual Point3 VectorFrom(const Point3& v, RefFrame ifrom) = 0;
    virtual Point3 VectorFromNoScale(const Point3& v, RefFrame ifrom) = 0;
    // Tags the sample with a map's G-buffer id; renderers without a G-buffer ignore it.
    virtual void SetGBufferID(int gbid) {}
    // The per-sample value cache of maps: a map evaluated twice at one sample may store its value once.
    // The base keeps nothing.
    virtual BOOL GetCache(Texmap* map, float& f) { return FALSE; }
    virtual void PutCache(Texmap* map, float f) {}
};

// Sub-map slots of maps and materials; every MtlBase has them (none unless a class adds some).
class CoreExport ISubMap {
public:
    virtual ~ISubMap();
    virtual int NumSubTexmaps() { return 0; }
    virtual Texmap* GetSubTexmap(int i) { return nullptr; }
    virtual void SetSubTexmap(int i, Texmap* m) {}
    virtual MSTR GetSubTexmapSlotName(int i, bool localized = true);
    // The slot type of sub-map i (or of the map itself), MAPSLOT_*.
    virtual int MapSlotType(int i) { return MAPSLOT_TEXTURE; }
    // The map or material that carries these slots.
    virtual ReferenceTarget* GetRefTarget() { return nullptr; }
};

class CoreExport MtlBase : public ReferenceTarget, public ISubMap {
public:
    // Called once per time before evaluation: the map caches what it needs and narrows valid.
    virtual void Update(TimeValue t, Interval& valid) = 0;
    virtual void Reset() = 0;
    virtual Interval Validity(TimeValue t) = 0;
    // MTLREQ_* bits the renderer must supply for this map.
    virtual ULONG LocalRequirements(int subMtlNum) { return 0; }
    // Sets the bits of the map channels the map reads (mapreq) and bumps from (bumpreq).
    virtual void LocalMappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq) {}
    // The map's rollout in the material editor (null: none); the headless host passes no editor window.
    virtual ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) { return nullptr; }

    const MSTR& GetName() const { return name_; }
    void SetName(const MSTR& name) { name_ = name; }
    ULONG GetGBufID() const { return gbufID_; }
    void SetGBufID(ULONG id) { gbufID_ = id; }

private:
    MSTR name_;
    ULONG gbufID_ = 0;
};

class CoreExport Texmap : public MtlBase {
public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    virtual AColor EvalColor(ShadeContext& sc) = 0;
    // The map's intensity; the base averages the three colour channels.
    virtual float EvalMono(ShadeContext& sc);
    virtual Point3 EvalNormalPerturb(ShadeContext& sc) = 0;
    virtual BOOL IsHighDynamicRange() const { return FALSE; }
    // The transform of the map's texture coordinates; a map without one leaves uvtrans as it is.
    virtual void GetUVTransform(Matrix3& uvtrans) {}
    // U_WRAP, V_WRAP, U_MIRROR, V_MIRROR bits.
    virtual int GetTextureTiling() { return U_WRAP | V_WRAP; }
    // The material editor tells a new map the kind of slot it was created in (MAPSLOT_*).
    virtual void InitSlotType(int sType) {}
    // Renders the map at t into the bitmap through its own EvalColor: pixel (x, y) is the point (u, v, 0)
    // of the texture plane, scaled by scale3D in object space, with u across and v up the picture (row 0
    // on top); every map channel gives (u, v, 0), and no renderer's globals are present, as in the
    // material editor's Render Map. Call Update first.
    virtual void RenderBitmap(TimeValue t, Bitmap* bm, float scale3D = 1.0f, BOOL filter = FALSE);
};

// A material: its maps sit in its sub-map slots, named by GetSubTexmapSlotName.
class CoreExport Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
};

// The material editor's services to a map's rollout.
class CoreExport IMtlParams {
public:
    virtual ~IMtlParams();
    virtual void MtlChanged() = 0;
};

// A map's or material's rollout in the material editor.
class CoreExport ParamDlg {
public:
    virtual ~ParamDlg();
    virtual Class_ID ClassID() = 0;
    // The map the rollout edits.
    virtual void SetThing(ReferenceTarget* m) = 0;
    virtual ReferenceTarget* GetThing() = 0;
    virtual void SetTime(TimeValue t) = 0;
    virtual void ReloadDialog() = 0;
    virtual void ActivateDlg(BOOL onOff) = 0;
    virtual void DeleteThis() = 0;
};
