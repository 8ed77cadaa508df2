// A small plug-in library for the host's tests: a procedural object (parameter block, creation callback,
// BuildMesh, its own scene chunks, optionally seen only in a render), a texture map with an automatic
// rollout, a core script interface and notification handlers, exactly as a 3ds Max plug-in would declare
// them.
#include "probe_plugin.h"
#include "platform/os/plugin_export.h"

#include <ifnpub.h>
#include <imtl.h>
#include <iparamb2.h>
#include <max.h>
#include <gfx.h>
#include <maxscript/maxscript.h>
#include <simpobj.h>
#include <viewexp.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Set by DllMain on process attach and returned by both descriptors' HInstance, so the map's
// automatic rollout can find dialog 101 and string 102 in this library.
HINSTANCE moduleHandle = nullptr;
// Counts every BuildMesh call across all probes since load, including render-only ones, and is
// read back through ProbeBuildCount.
int buildCount = 0;
// Counts each MOUSE_POINT and MOUSE_MOVE the creation callback accepts, moves between clicks
// included; ProbeCreatePointCount reports it.
int createPoints = 0;
// One counter per notification code 0 to 255, raised by countNotification; codes outside that
// range are neither counted nor reported.
int notifications[0x100] = {};

// Each descriptor and the ClassID override of the class it creates return the same id, so objects
// and their descriptor match.
const Class_ID kProbeClassId(0x1f2e3d4c, 0x5b6a7988);
const Class_ID kProbeMapClassId(0x2a3b4c5d, 0x6e7f8091);
const Interface_ID kProbeInterfaceId(0x7a1b2c3d, 0x4e5f6071);

// Parameter ids in the order of probeParams' entries; BuildMesh, Display, GetRenderMesh and
// squareMesh read pb_size, pb_animated and pb_renderOnly through these ids.
enum ProbeParam { pb_size, pb_segments, pb_animated, pb_tint, pb_map, pb_renderOnly };
enum ProbeMapParam { pm_strength, pm_colour };
// Save writes the label chunk at top level and the generation chunk nested inside the extra chunk;
// Load reads only kLabelChunk and steps over the rest unread.
enum ChunkId : USHORT { kLabelChunk = 0x0A01, kExtraChunk = 0x0A02, kGenerationChunk = 0x0A03 };

class ProbeObject;
// Holds every ProbeObject from its constructor to its destructor, clones included; fn_touch and
// fn_setLabel walk it, and ProbeObjectCount reports its size.
std::vector<ProbeObject*> liveProbes;

class ProbeClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return TRUE; }
    // Both fresh and loading creations take the same path, so the constructor alone gives every
    // probe its parameter block.
    void* Create(BOOL loading) override;
    const MCHAR* ClassName() override { return _M("Probe"); }
    const MCHAR* NonLocalizedClassName() override { return _M("Probe"); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return kProbeClassId; }
    const MCHAR* Category() override { return _M("Test"); }
    const MCHAR* InternalName() override { return _M("ProbeObject"); }
    HINSTANCE HInstance() override { return moduleHandle; }
};

class ProbeMapClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return TRUE; }
    void* Create(BOOL loading) override;
    const MCHAR* ClassName() override { return _M("Probe Map"); }
    const MCHAR* NonLocalizedClassName() override { return _M("Probe Map"); }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return kProbeMapClassId; }
    const MCHAR* Category() override { return _M("Test"); }
    const MCHAR* InternalName() override { return _M("ProbeMap"); }
    HINSTANCE HInstance() override { return moduleHandle; }
};

ProbeClassDesc probeDesc;
ProbeMapClassDesc probeMapDesc;

// clang-format off
ParamBlockDesc2 probeParams(0, _M("ProbeParams"), 0, &probeDesc, P_AUTO_CONSTRUCT, 0,
    pb_size, _M("size"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 10.0f,
        p_range, 0.1f, 1000.0f,
        p_end,
    pb_segments, _M("segments"), TYPE_INT, 0, 0,
        p_default, 1,
        p_range, 1, 100,
        p_end,
    pb_animated, _M("animated"), TYPE_BOOL, 0, 0,
        p_default, FALSE,
        p_end,
    pb_tint, _M("tint"), TYPE_RGBA, 0, 0,
        p_default, Color(1.0f, 0.5f, 0.25f),
        p_end,
    pb_map, _M("map"), TYPE_TEXMAP, 0, 0,
        p_end,
    pb_renderOnly, _M("renderOnly"), TYPE_BOOL, 0, 0,
        p_default, FALSE,
        p_end,
    p_end);

// With P_AUTO_UI the block also builds its rollout from dialog 101 titled by string 102: a float
// spinner on controls 1001 and 1002 stepping 0.01, and a colour swatch on control 1003.
ParamBlockDesc2 probeMapParams(0, _M("ProbeMapParams"), 0, &probeMapDesc, P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    101, 102, 0, 0, nullptr,
    pm_strength, _M("strength"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.5f,
        p_range, 0.0f, 1.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 1001, 1002, 0.01f,
        p_end,
    pm_colour, _M("colour"), TYPE_RGBA, 0, 0,
        p_default, Color(0.0f, 0.0f, 1.0f),
        p_ui, TYPE_COLORSWATCH, 1003,
        p_end,
    p_end);
// clang-format on

// One click places the object on the construction plane, the second ends creation.
class ProbeCreateCallBack : public CreateMouseCallBack {
public:
    // Worked trace: the first click (point 0) snaps and places the object, and moves with point 0
    // re-snap it; any accepted message with point 1 or more, a move included, returns CREATE_STOP.
    int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) override {
        // Without a live viewport nothing can be snapped, so creation is abandoned.
        if (!vpt || !vpt->IsAlive()) return CREATE_ABORT;
        // Other messages leave createPoints unchanged; of them only MOUSE_ABORT ends creation.
        if (msg != MOUSE_POINT && msg != MOUSE_MOVE)
            return msg == MOUSE_ABORT ? CREATE_ABORT : CREATE_CONTINUE;
        ++createPoints;
        if (point == 0) {
            IPoint2 snapped;
            // The snapped 3D point becomes the object's position; the 2D snapped point is not
            // used.
            mat.SetTrans(vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_3D));
        }
        return point >= 1 ? CREATE_STOP : CREATE_CONTINUE;
    }
} probeCreateCallBack;

class ProbeObject : public SimpleObject2 {
public:
    ProbeObject() {
        liveProbes.push_back(this);
        // MakeAutoParamBlocks builds the auto-constructed probeParams block as reference 0, which
        // is pblock2, before any method reads it.
        probeDesc.MakeAutoParamBlocks(this);
    }
    // Removes this pointer from liveProbes so the interface functions never reach a deleted probe.
    ~ProbeObject() override { liveProbes.erase(std::find(liveProbes.begin(), liveProbes.end(), this)); }

    // A tilted square of the parameter's size; animated probes rise with time, so their mesh holds for one
    // instant. A render-only probe has no viewport mesh.
    void BuildMesh(TimeValue t) override {
        ++buildCount;
        // A render-only probe keeps an empty viewport mesh; GetRenderMesh builds its square
        // instead.
        if (pblock2->GetInt(pb_renderOnly, t)) {
            mesh.setNumVerts(0);
            mesh.setNumFaces(0);
        } else {
            squareMesh(t, mesh);
        }
        // Cached geometry data such as bounds is dropped, since the vertices may have moved.
        mesh.InvalidateGeomCache();
        // An animated mesh holds only at t, so the host rebuilds it at every other time; a still
        // one is valid forever and one build serves every time, which ProbeBuildCount lets tests
        // observe.
        if (pblock2->GetInt(pb_animated, t)) {
            ivalid.SetInstant(t);
        } else {
            ivalid = FOREVER;
        }
    }

    // A legacy viewport is also shown one magenta marker above the square's middle.
    int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) override {
        // Without a live viewport the marker is skipped and only the base display runs.
        if (!vpt || !vpt->IsAlive()) return SimpleObject2::Display(t, inode, vpt, flags);
        GraphicsWindow& gw = *vpt->getGW();
        // With a node the marker is drawn in object space; without one the window's current
        // transform is used.
        if (inode) gw.setTransform(inode->GetObjectTM(t));
        gw.setColor(LINE_COLOR, 1.0f, 0.0f, 1.0f);
        const float size = pblock2->GetFloat(pb_size, t);
        // Example: size 10 puts the marker at (5, 5, 20), over the middle of the square's base and
        // twice the size up.
        Point3 above(0.5f * size, 0.5f * size, 2.0f * size);
        gw.marker(&above, POINT_MRKR);
        return SimpleObject2::Display(t, inode, vpt, flags);
    }

    // A render-only probe renders its square, the first face with material id 0 and the second with id 1;
    // the renderer deletes the copy.
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override {
        // Ordinary probes hand the renderer the viewport mesh through the base class.
        if (!pblock2->GetInt(pb_renderOnly, t))
            return SimpleObject2::GetRenderMesh(t, inode, view, needDelete);
        // A new mesh is built on each call, because the viewport mesh of a render-only probe is
        // empty.
        auto* rendered = new Mesh();
        squareMesh(t, *rendered);
        rendered->faces[1].setMatID(1);
        needDelete = TRUE;
        return rendered;
    }

    CreateMouseCallBack* GetCreateMouseCallBack() override { return &probeCreateCallBack; }
    Class_ID ClassID() override { return kProbeClassId; }
    void GetClassName(MSTR& s, bool) const override { s = MSTR(_M("Probe")); }
    const MCHAR* GetObjectName(bool) const override { return _M("Probe"); }

    RefTargetHandle Clone(RemapDir& remap) override {
        auto* copy = new ProbeObject();
        // The constructor already built a block; ReplaceReference swaps it for the remapped clone
        // of this probe's block, so the copy shares no block with the original.
        copy->ReplaceReference(0, remap.CloneRef(pblock2));
        copy->label = label;
        BaseClone(this, copy, remap);
        return copy;
    }

    IOResult Save(ISave* isave) override {
        ULONG written = 0;
        isave->BeginChunk(kLabelChunk);
        // The label is written as raw bytes with no terminator, so the chunk length is its length;
        // an empty label gives an empty chunk.
        isave->Write(label.data(), ULONG(label.size()), &written);
        isave->EndChunk();
        isave->BeginChunk(kExtraChunk);
        isave->BeginChunk(kGenerationChunk);
        // The generation value is always 1; Load never reads it back.
        const int generation = 1;
        isave->Write(&generation, sizeof generation, &written);
        isave->EndChunk();
        isave->EndChunk();
        return IO_OK;
    }

    IOResult Load(ILoad* iload) override {
        IOResult result;
        // Chunks are read until OpenChunk reports anything but IO_OK; IO_END, the end of this
        // object's chunks, counts as success and any other result is passed up.
        while ((result = iload->OpenChunk()) == IO_OK) {
            if (iload->CurChunkID() == kLabelChunk) {
                // The buffer takes exactly the chunk's length, so the label gets back the bytes
                // Save wrote.
                std::string text(std::size_t(iload->CurChunkLength()), '\0');
                ULONG read = 0;
                // A failed read stops the load with IO_ERROR, and the label keeps its earlier
                // value.
                if (iload->Read(text.data(), ULONG(text.size()), &read) != IO_OK) return IO_ERROR;
                // Only a label chunk changes the label; a scene without one leaves the default
                // "probe".
                label = text;
            }
            // Every chunk is closed, read or not, so the next OpenChunk moves on to the following
            // one.
            iload->CloseChunk();
        }
        return result == IO_END ? IO_OK : result;
    }

    // Set by fn_setLabel, saved and loaded through kLabelChunk, and copied by Clone.
    std::string label = "probe";

private:
    void squareMesh(TimeValue t, Mesh& square) {
        const float size = pblock2->GetFloat(pb_size, t);
        const bool animated = pblock2->GetInt(pb_animated, t) != 0;
        // Example: size 10 animated at t = 2 * TIME_TICKSPERSEC gives height 10 * 3 = 30;
        // unanimated, the height is the size, 10.
        const float height = animated ? size * (1.0f + float(t) / float(TIME_TICKSPERSEC)) : size;
        square.setNumVerts(4);
        square.setNumFaces(2);
        square.verts[0] = Point3(0.0f, 0.0f, 0.0f);
        square.verts[1] = Point3(size, 0.0f, 0.0f);
        // Only the far edge, vertices 2 and 3, is raised, which tilts the square; vertices 0 and 1
        // stay at z 0.
        square.verts[2] = Point3(size, size, height);
        square.verts[3] = Point3(0.0f, size, height);
        // The two faces share the diagonal from vertex 0 to vertex 2.
        square.faces[0].setVerts(0, 1, 2);
        square.faces[1].setVerts(2, 3, 0);
    }
};

// A flat map: its one reference, the parameter block, arrives through SetReference; it caches
// nothing, so Update does nothing and Validity is FOREVER.
class ProbeMap : public Texmap {
public:
    // The auto-constructed block goes in as reference 0, and SetReference stores it in pblock.
    ProbeMap() { probeMapDesc.MakeAutoParamBlocks(this); }
    // Strength and the shade context are never read; every point gets the colour parameter with
    // alpha 1.
    AColor EvalColor(ShadeContext&) override { return AColor(pblock->GetColor(pm_colour), 1.0f); }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(); }
    void Update(TimeValue, Interval&) override {}
    void Reset() override { probeMapDesc.Reset(this); }
    Interval Validity(TimeValue) override { return FOREVER; }
    Class_ID ClassID() override { return kProbeMapClassId; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
    // Matches only the one block, and only while it is set.
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    // Block changes need no action here, because EvalColor reads the block on every call.
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }
    RefTargetHandle Clone(RemapDir& remap) override {
        auto* copy = new ProbeMap();
        copy->ReplaceReference(0, remap.CloneRef(pblock));
        return copy;
    }

    IParamBlock2* pblock = nullptr;

protected:
    // This is how MakeAutoParamBlocks, ReplaceReference and the host hand the map its block; any
    // other index is ignored.
    void SetReference(int i, RefTargetHandle target) override {
        if (i == 0) pblock = static_cast<IParamBlock2*>(target);
    }
};

void* ProbeClassDesc::Create(BOOL) {
    return new ProbeObject();
}
void* ProbeMapClassDesc::Create(BOOL) {
    return new ProbeMap();
}

// The ids start at 1 and must match both the entries of probeInterface's descriptor and the cases
// of _dispatch_fn.
enum ProbeFunction {
    fn_add = 1,
    fn_twice,
    fn_greet,
    fn_isPositive,
    fn_offset,
    fn_ask,
    fn_runScript,
    fn_touch,
    fn_setLabel
};

// Reads every argument before doing anything, so a call with too few arguments raises the host's
// out-of-range exception and changes nothing.
class ProbeInterface : public FPStaticInterface {
public:
    DECLARE_DESCRIPTOR(ProbeInterface)

protected:
    // Each case reads its arguments by position from p->params and loads one result; an unknown id
    // gives FPS_NO_SUCH_FUNCTION and leaves result untouched.
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override {
        switch (fid) {
        case fn_add: {
            // Example: add 2 3 loads 5.
            const int a = p->params[0].i, b = p->params[1].i;
            result.Load(TYPE_INT, a + b);
            return FPS_OK;
        }
        case fn_twice:
            // Example: twice 1.5 loads 3.0, widened to double for Load.
            result.Load(TYPE_FLOAT, double(p->params[0].f * 2.0f));
            return FPS_OK;
        case fn_greet: {
            // Example: greet "Ann" gives "hello Ann".
            const std::u16string text = u"hello " + std::u16string(p->params[0].s);
            result.Load(TYPE_STRING, text.c_str());
            return FPS_OK;
        }
        case fn_isPositive:
            // Zero is not positive: isPositive 0 loads FALSE.
            result.Load(TYPE_BOOL, p->params[0].f > 0.0f ? TRUE : FALSE);
            return FPS_OK;
        case fn_offset: {
            // Example: offset [1,2,3] loads [2,3,4].
            const Point3 moved = *p->params[0].p + Point3(1.0f, 1.0f, 1.0f);
            result.Load(TYPE_POINT3, &moved);
            return FPS_OK;
        }
        case fn_ask: {
            const MCHAR* question = p->params[0].s;
            // Blocks until the user answers and returns MessageBoxW's value for the chosen button.
            result.Load(TYPE_INT, MessageBoxW(nullptr, question, _M("Probe"), MB_YESNO | MB_ICONQUESTION));
            return FPS_OK;
        }
        case fn_runScript:
            // The script runs as dynamic source, and the result is ExecuteMAXScriptScript's
            // success flag.
            result.Load(TYPE_BOOL, ExecuteMAXScriptScript(p->params[0].s, MAXScript::ScriptSource::Dynamic));
            return FPS_OK;
        case fn_touch:
            // Each live probe is told its geometry and display changed, so the host rebuilds it;
            // the result is how many were told, 0 when none exist.
            for (ProbeObject* probe : liveProbes)
                probe->NotifyDependents(FOREVER, PART_GEOM | PART_DISPLAY, REFMSG_CHANGE, NOTIFY_ALL, TRUE,
                                        nullptr);
            result.Load(TYPE_INT, int(liveProbes.size()));
            return FPS_OK;
        case fn_setLabel: {
            std::string label;
            // Each character is cast to one char, so an ASCII label arrives unchanged.
            for (const MCHAR* c = p->params[0].s; *c; ++c)
                label += char(*c);
            for (ProbeObject* probe : liveProbes)
                probe->label = label;
            // Every live probe gets the same label, and the count of probes changed is returned.
            result.Load(TYPE_INT, int(liveProbes.size()));
            return FPS_OK;
        }
        default:
            return FPS_NO_SUCH_FUNCTION;
        }
    }
};

// clang-format off
ProbeInterface probeInterface(kProbeInterfaceId, _M("TestProbe"), 0, nullptr, FP_CORE,
    fn_add, _M("add"), 0, TYPE_INT, 0, 2,
        _M("a"), 0, TYPE_INT,
        _M("b"), 0, TYPE_INT,
    fn_twice, _M("twice"), 0, TYPE_FLOAT, 0, 1,
        _M("value"), 0, TYPE_FLOAT,
    fn_greet, _M("greet"), 0, TYPE_STRING, 0, 1,
        _M("name"), 0, TYPE_STRING,
    fn_isPositive, _M("isPositive"), 0, TYPE_BOOL, 0, 1,
        _M("value"), 0, TYPE_FLOAT,
    fn_offset, _M("offset"), 0, TYPE_POINT3, 0, 1,
        _M("point"), 0, TYPE_POINT3,
    fn_ask, _M("ask"), 0, TYPE_INT, 0, 1,
        _M("question"), 0, TYPE_STRING,
    fn_runScript, _M("runScript"), 0, TYPE_BOOL, 0, 1,
        _M("text"), 0, TYPE_STRING,
    fn_touch, _M("touch"), 0, TYPE_INT, 0, 0,
    fn_setLabel, _M("setLabel"), 0, TYPE_INT, 0, 1,
        _M("label"), 0, TYPE_STRING,
    p_end);
// clang-format on

void countNotification(void*, NotifyInfo* info) {
    // Codes outside 0 to 255 are dropped, so the array index stays in range.
    if (info->intcode >= 0 && info->intcode < 0x100) ++notifications[info->intcode];
}

// LibInitialize registers these codes and LibShutdown unregisters the same list, so every
// registration is undone.
const int kWatchedCodes[] = {NOTIFY_SYSTEM_PRE_RESET, NOTIFY_SYSTEM_PRE_NEW, NOTIFY_SCENE_POST_DELETED_NODE};

} // namespace

KFX_PLUGIN_EXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    // Only process attach stores the handle; returning TRUE lets every other call proceed.
    if (fdwReason == DLL_PROCESS_ATTACH) moduleHandle = hinstDLL;
    return TRUE;
}

KFX_PLUGIN_EXPORT const MCHAR* LibDescription() {
    return _M("Probe - host test plug-in");
}
KFX_PLUGIN_EXPORT int LibNumberClasses() {
    return 2;
}
KFX_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) {
    // Index 0 is the object and 1 the map, matching LibNumberClasses' 2; any other index gives
    // nullptr.
    return i == 0 ? static_cast<ClassDesc*>(&probeDesc) : (i == 1 ? &probeMapDesc : nullptr);
}
KFX_PLUGIN_EXPORT ULONG LibVersion() {
    return VERSION_3DSMAX;
}
KFX_PLUGIN_EXPORT ULONG CanAutoDefer() {
    // Returning 0 keeps the library from being deferred, so it loads fully at startup.
    return 0;
}

KFX_PLUGIN_EXPORT int LibInitialize() {
    // Counting starts when the host initialises the library, not when it is loaded.
    for (int code : kWatchedCodes)
        RegisterNotification(countNotification, nullptr, code);
    return TRUE;
}

KFX_PLUGIN_EXPORT int LibShutdown() {
    for (int code : kWatchedCodes)
        UnRegisterNotification(countNotification, nullptr, code);
    return TRUE;
}

KFX_PLUGIN_EXPORT int ProbeBuildCount() {
    return buildCount;
}
KFX_PLUGIN_EXPORT int ProbeNotificationCount(int code) {
    // Uses the same bounds as countNotification, so an out-of-range code reads 0.
    return code >= 0 && code < 0x100 ? notifications[code] : 0;
}
KFX_PLUGIN_EXPORT int ProbeCreatePointCount() {
    return createPoints;
}
KFX_PLUGIN_EXPORT int ProbeObjectCount() {
    return int(liveProbes.size());
}
