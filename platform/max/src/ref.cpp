// The reference graph: maker-to-target links, change notification, dependent walks, remapped clones,
// and the self-deletion of targets that lose their last dependent.
#include "ref.h"

#include <algorithm>

BaseInterface::~BaseInterface() = default;
Animatable::~Animatable() = default;
DependentEnumProc::~DependentEnumProc() = default;
ISave::~ISave() = default;
ILoad::~ILoad() = default;

namespace {

// Only the first match is removed, so a maker that holds the same target in two slots has two
// entries and loses one per unlink.
template <typename T> void eraseOne(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

} // namespace

RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle target, BOOL delOld) {
    // An index outside 0..NumRefs()-1 fails. Replacing a target with itself succeeds without
    // touching either list.
    if (which < 0 || which >= NumRefs()) return REF_FAIL;
    RefTargetHandle old = GetReference(which);
    if (old == target) return REF_SUCCEED;
    // The new link is recorded before the slot is set and the old link is removed after it. The
    // old target is deleted only when delOld is set and no dependent at all is left, including
    // other slots of this maker.
    if (target) {
        target->dependents_.push_back(this);
        heldTargets_.push_back(target);
    }
    SetReference(which, target);
    if (old) {
        eraseOne(old->dependents_, static_cast<ReferenceMaker*>(this));
        eraseOne(heldTargets_, old);
        if (delOld && old->dependents_.empty()) old->DeleteThis();
    }
    return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteAllRefs() {
    // Each slot is cleared through ReplaceReference, so every target's dependent list and this
    // maker's held list stay in step.
    for (int i = 0; i < NumRefs(); ++i)
        ReplaceReference(i, nullptr);
    return REF_SUCCEED;
}

ReferenceMaker::~ReferenceMaker() {
    // The derived parts are gone: undo the links from what was recorded here, then let orphans go.
    std::vector<ReferenceTarget*> held;
    // Swapping empties heldTargets_, so the target destructors run by DeleteThis find nothing here
    // to erase.
    held.swap(heldTargets_);
    // Every link is undone before any deletion, so a target held through several slots loses all
    // of them before its orphan check.
    for (ReferenceTarget* target : held)
        eraseOne(target->dependents_, static_cast<ReferenceMaker*>(this));
    // Duplicates are skipped so that a target held twice is deleted once. For held = {A, B, A}, i
    // = 2 finds A at index 0 and continues.
    for (std::size_t i = 0; i < held.size(); ++i) {
        ReferenceTarget* target = held[i];
        if (std::find(held.begin(), held.begin() + std::ptrdiff_t(i), target) !=
            held.begin() + std::ptrdiff_t(i))
            continue;
        if (target->dependents_.empty()) target->DeleteThis();
    }
}

ReferenceTarget::~ReferenceTarget() {
    std::vector<ReferenceMaker*> dependents;
    // The list is emptied first, so makers reacting to the deletion message see no dependents left
    // on this target.
    dependents.swap(dependents_);
    for (ReferenceMaker* maker : dependents) {
        eraseOne(maker->heldTargets_, static_cast<ReferenceTarget*>(this));
        PartID part = PART_ALL;
        // Each dependent hears REFMSG_TARGET_DELETED before its slots are cleared. Slots are
        // cleared with SetReference rather than ReplaceReference, because the link bookkeeping is
        // already done.
        maker->NotifyRefChanged(FOREVER, this, part, REFMSG_TARGET_DELETED, TRUE);
        for (int i = 0; i < maker->NumRefs(); ++i)
            if (maker->GetReference(i) == this) maker->SetReference(i, nullptr);
    }
}

RefResult ReferenceTarget::NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                                            SClass_ID sclass, BOOL propagate, RefTargetHandle,
                                            NotifyDependentsOption) {
    // A reference loop would notify forever; the host breaks it the same way.
    if (notifying_) return REF_SUCCEED;
    notifying_ = true;
    // A copy is iterated because a maker's NotifyRefChanged may add or remove links. Makers
    // removed in the meantime are skipped by the check that follows.
    const std::vector<ReferenceMaker*> dependents = dependents_;
    for (ReferenceMaker* maker : dependents) {
        if (std::find(dependents_.begin(), dependents_.end(), maker) == dependents_.end()) continue;
        if (sclass != NOTIFY_ALL && maker->SuperClassID() != sclass) continue;
        PartID part = partID;
        const RefResult result = maker->NotifyRefChanged(changeInt, this, part, message, propagate);
        // Propagation continues into a maker that is itself a target, unless that maker answered
        // REF_STOP. It passes on the part the maker may have changed.
        if (propagate && result != REF_STOP && maker->IsRefTarget())
            static_cast<ReferenceTarget*>(maker)->NotifyDependents(changeInt, part, message, sclass,
                                                                   propagate);
    }
    notifying_ = false;
    return REF_SUCCEED;
}

int ReferenceTarget::DoEnumDependents(DependentEnumProc* dep) {
    // A fresh visited list per walk makes each target and maker reached once, even through shared
    // or cyclic links.
    std::vector<ReferenceMaker*> visited;
    return enumDependents(dep, visited);
}

// Returns 1 once the procedure halts, and that stops every caller up the walk. DEP_ENUM_SKIP stops
// only this target's dependents; its siblings are still visited.
int ReferenceTarget::enumDependents(DependentEnumProc* dep, std::vector<ReferenceMaker*>& visited) {
    if (std::find(visited.begin(), visited.end(), this) != visited.end()) return 0;
    visited.push_back(this);
    const int answer = dep->proc(this);
    if (answer == DEP_ENUM_HALT) return 1;
    if (answer == DEP_ENUM_SKIP) return 0;
    const std::vector<ReferenceMaker*> dependents = dependents_;
    for (ReferenceMaker* maker : dependents) {
        if (maker->IsRefTarget()) {
            if (static_cast<ReferenceTarget*>(maker)->enumDependents(dep, visited)) return 1;
        } else if (std::find(visited.begin(), visited.end(), maker) == visited.end()) {
            visited.push_back(maker);
            if (dep->proc(maker) == DEP_ENUM_HALT) return 1;
        }
    }
    return 0;
}

RemapDir::~RemapDir() = default;

RefTargetHandle RemapDir::CloneRef(RefTargetHandle oldTarg) {
    if (!oldTarg) return nullptr;
    // Mapped targets return their existing clone, so a target shared by several makers is cloned
    // once per RemapDir.
    if (RefTargetHandle known = FindMapping(oldTarg)) return known;
    RefTargetHandle clone = oldTarg->Clone(*this);
    // A failed Clone is not recorded, so a later request tries again.
    if (clone) AddEntry(oldTarg, clone);
    return clone;
}

RefTargetHandle RemapDir::FindMapping(RefTargetHandle from) {
    const auto it = mapping_.find(from);
    return it == mapping_.end() ? nullptr : it->second;
}

void RemapDir::AddEntry(RefTargetHandle hfrom, RefTargetHandle hto) {
    mapping_[hfrom] = hto;
}

RemapDir* NewRemapDir(BOOL) {
    // The flag is ignored; the caller owns the returned directory.
    return new RemapDir();
}

ReferenceTarget* CloneRefHierarchy(ReferenceTarget* target) {
    if (!target) return nullptr;
    // A local directory per call keeps mappings from one hierarchy clone out of the next.
    RemapDir remap;
    return remap.CloneRef(target);
}
