// Animatable: the root of the host's scene classes: class identity, deletion, sub-animatables, parameter
// blocks and edit-panel hooks. The headless host draws no panels; the hooks exist so plug-ins override them.
#pragma once

#include "baseinterface.h"
#include "strclass.h"

class IParamBlock2;
class IObjParam;

#define BEGIN_EDIT_CREATE (1 << 0)
#define BEGIN_EDIT_MOTION (1 << 1)
#define BEGIN_EDIT_HIERARCHY (1 << 2)
#define END_EDIT_REMOVEUI (1 << 0)

class CoreExport Animatable {
public:
    Animatable() = default;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;
    virtual ~Animatable();

    // Objects live on the heap and end through DeleteThis, which plug-ins may route to their own allocator.
    virtual void DeleteThis() { delete this; }
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() = 0;
    virtual void GetClassName(MSTR& s, bool localized = true) const { s = MSTR(); }
    virtual BaseInterface* GetInterface(Interface_ID id) { return nullptr; }

    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int i) { return nullptr; }
    virtual MSTR SubAnimName(int i, bool localized = true) { return MSTR(); }

    virtual int NumParamBlocks() { return 0; }
    virtual IParamBlock2* GetParamBlock(int i) { return nullptr; }
    virtual IParamBlock2* GetParamBlockByID(BlockID id) { return nullptr; }

    virtual void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev = nullptr) {}
    virtual void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next = nullptr) {}
};
