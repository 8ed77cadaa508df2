// The reference system: makers hold references to targets; a target's change notifications flow to its
// dependents and on through theirs. A target that loses its last dependent through a replaced or
// dropped reference deletes itself, as in the host.
#pragma once

#include "animatable.h"
#include "interval.h"
#include "ioapi.h"

#include <map>
#include <vector>

class ReferenceTarget;
class ReferenceMaker;
class RemapDir;
typedef ReferenceTarget* RefTargetHandle;
typedef ReferenceMaker* RefMakerHandle;

typedef ULONG PartID;
typedef unsigned int RefMessage;

enum RefResult { REF_FAIL = 0, REF_SUCCEED = 1, REF_DONTCARE = 2, REF_STOP = 3, REF_INVALID = 4 };

enum NotifyDependentsOption { REFNOTIFY_ALLOW_OPT_OUT = 0, REFNOTIFY_NO_OPT_OUT = 1 };

#define PART_TOPO (1 << 0)
#define PART_GEOM (1 << 1)
#define PART_TEXMAP (1 << 2)
#define PART_MTL (1 << 3)
#define PART_SELECT (1 << 4)
#define PART_SUBSEL_TYPE (1 << 5)
#define PART_DISPLAY (1 << 6)
#define PART_VERTCOLOR (1 << 7)
#define PART_GFX_DATA (1 << 8)
#define PART_TM (1 << 25)
#define PART_OBJ (PART_TOPO | PART_GEOM)
#define PART_ALL 0x7FFFFFFF

#define REFMSG_LOOPTEST 0x00000010
#define REFMSG_TARGET_DELETED 0x00000020
#define REFMSG_EVAL 0x00000030
#define REFMSG_CHANGE 0x00000050

// The super-class filter of NotifyDependents that lets every dependent through.
#define NOTIFY_ALL 0xfffffff0

#define DEP_ENUM_CONTINUE 0
#define DEP_ENUM_HALT 1
#define DEP_ENUM_SKIP 2

class CoreExport DependentEnumProc {
public:
    virtual ~DependentEnumProc();
    // DEP_ENUM_CONTINUE, DEP_ENUM_SKIP (not into this maker's dependents) or DEP_ENUM_HALT.
    virtual int proc(ReferenceMaker* rmaker) = 0;
};

class CoreExport ReferenceMaker : public Animatable {
public:
    ReferenceMaker() = default;
    ~ReferenceMaker() override;

    // Points slot `which` at `target`; the previous target, when it has no dependent left and delOld is
    // set, is deleted.
    RefResult ReplaceReference(int which, RefTargetHandle target, BOOL delOld = TRUE);
    RefResult DeleteReference(int which) { return ReplaceReference(which, nullptr); }
    RefResult DeleteAllRefs();

    virtual int NumRefs() { return 0; }
    virtual RefTargetHandle GetReference(int i) { return nullptr; }
    virtual RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                                       RefMessage message, BOOL propagate) = 0;
    virtual BOOL IsRefTarget() { return FALSE; }

    // Scene persistence of the maker's own data, in chunks; the base writes and reads nothing.
    virtual IOResult Save(ISave* isave) { return IO_OK; }
    virtual IOResult Load(ILoad* iload) { return IO_OK; }

protected:
    virtual void SetReference(int i, RefTargetHandle rtarg) {}

private:
    friend class ReferenceTarget;
    // Every target this maker references through ReplaceReference, one entry per slot, so the links can
    // be undone when the maker dies without calling back into its (already destroyed) derived parts.
    std::vector<ReferenceTarget*> heldTargets_;
};

class CoreExport ReferenceTarget : public ReferenceMaker {
public:
    ~ReferenceTarget() override;
    BOOL IsRefTarget() override { return TRUE; }

    // Calls NotifyRefChanged on each dependent (only those of super class `sclass` unless NOTIFY_ALL) and,
    // with propagate, on theirs in turn. A dependent answering REF_STOP ends the flow below it.
    virtual RefResult NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                                       SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE,
                                       RefTargetHandle hTarg = nullptr,
                                       NotifyDependentsOption option = REFNOTIFY_ALLOW_OPT_OUT);
    // Visits this target, then its dependents depth first; returns 1 when the walk was halted.
    virtual int DoEnumDependents(DependentEnumProc* dep);
    int EnumDependents(DependentEnumProc* dep) { return DoEnumDependents(dep); }

    virtual RefTargetHandle Clone(RemapDir& remap) { return nullptr; }
    virtual void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap) {}

    int NumDependents() const { return int(dependents_.size()); }
    ReferenceMaker* GetDependent(int i) const { return dependents_[std::size_t(i)]; }

private:
    friend class ReferenceMaker;
    int enumDependents(DependentEnumProc* dep, std::vector<ReferenceMaker*>& visited);

    std::vector<ReferenceMaker*> dependents_;
    bool notifying_ = false;
};

// Maps originals to their clones during one clone operation, so shared targets are cloned once.
class CoreExport RemapDir {
public:
    virtual ~RemapDir();
    virtual RefTargetHandle CloneRef(RefTargetHandle oldTarg);
    virtual RefTargetHandle FindMapping(RefTargetHandle from);
    virtual void AddEntry(RefTargetHandle hfrom, RefTargetHandle hto);
    virtual void DeleteThis() { delete this; }

private:
    std::map<RefTargetHandle, RefTargetHandle> mapping_;
};

CoreExport RemapDir* NewRemapDir(BOOL useA_WORK2flag = FALSE);

// A copy of `target` and everything it references, shared targets copied once; null when the target cannot
// be cloned.
CoreExport ReferenceTarget* CloneRefHierarchy(ReferenceTarget* target);
