// Plug-in libraries and their classes: super class ids, the class descriptor base, the host SDK version
// constant the libraries report, and the entry points the host looks up by name.
#pragma once

#include "maxtypes.h"

class ReferenceMaker;
class ParamBlockDesc2;
class Interface;
class FPInterface;
class IObjParam;
class Animatable;

#define GEN_DERIVOB_CLASS_ID 0x00000002
#define DERIVOB_CLASS_ID 0x00000003
#define WSM_DERIVOB_CLASS_ID 0x00000004
#define GEOMOBJECT_CLASS_ID 0x00000010
#define CAMERA_CLASS_ID 0x00000020
#define LIGHT_CLASS_ID 0x00000030
#define SHAPE_CLASS_ID 0x00000040
#define HELPER_CLASS_ID 0x00000050
#define SYSTEM_CLASS_ID 0x00000060
#define REF_MAKER_CLASS_ID 0x00000100
#define REF_TARGET_CLASS_ID 0x00000200
#define OSM_CLASS_ID 0x00000810
#define WSM_CLASS_ID 0x00000820
#define MATERIAL_CLASS_ID 0x00000c00
#define TEXMAP_CLASS_ID 0x00000c10
#define PARAMETER_BLOCK2_CLASS_ID 0x00000082
#define BASENODE_CLASS_ID 0x00000001

// The SDK version constant: release x 65,536 + API number x 256 + SDK revision, per host release.
#if KFX_MAX_VERSION == 2027
#define MAX_RELEASE 29000
#define MAX_API_NUM 70
#elif KFX_MAX_VERSION == 2026
#define MAX_RELEASE 28000
#define MAX_API_NUM 68
#elif KFX_MAX_VERSION == 2025
#define MAX_RELEASE 27000
#define MAX_API_NUM 66
#else
#define MAX_RELEASE 26000
#define MAX_API_NUM 64
#endif
#define MAX_SDK_REV 0
#define MAXVERSION(r, a, s) ((ULONG(r) << 16) | (ULONG(a) << 8) | ULONG(s))
#define VERSION_3DSMAX MAXVERSION(MAX_RELEASE, MAX_API_NUM, MAX_SDK_REV)

class CoreExport ClassDesc {
public:
    virtual ~ClassDesc();
    virtual int IsPublic() = 0;
    // A new instance; loading is TRUE when the host creates it to load it from a scene.
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const MCHAR* ClassName() = 0;
    virtual const MCHAR* NonLocalizedClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const MCHAR* Category() = 0;
    // The name scripts and scene files use for the class.
    virtual const MCHAR* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }
    virtual BOOL OkToCreate(Interface* ip) { return TRUE; }

    virtual int NumParamBlockDescs() { return 0; }
    virtual ParamBlockDesc2* GetParamBlockDesc(int i) { return nullptr; }
    virtual ParamBlockDesc2* GetParamBlockDescByID(BlockID id) { return nullptr; }
    virtual void AddParamBlockDesc(ParamBlockDesc2* pbd) {}
    virtual void MakeAutoParamBlocks(ReferenceMaker* owner) {}
    virtual void BeginEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev) {}
    virtual void EndEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev) {}
};

// The entry points the host looks up by name in a plug-in library; the library defines them with C names
// and exports them (platform/os/plugin_export.h). Linux has no loader callback: the host calls the
// library's DllMain itself after loading and before unloading it, so a plug-in with one makes it a host
// hook, visible here and left to the loader on Windows.
typedef const MCHAR* (*LibDescriptionProc)();
typedef int (*LibNumberClassesProc)();
typedef ClassDesc* (*LibClassDescProc)(int i);
typedef ULONG (*LibVersionProc)();
typedef int (*LibInitializeProc)();
typedef int (*LibShutdownProc)();
typedef ULONG (*CanAutoDeferProc)();
typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);
