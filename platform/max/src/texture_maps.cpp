// Out-of-line parts of the texture-map classes (sub-map mix-in, editor interfaces, render context) and
// ClassDesc2::CreateParamDlgs, which opens the automatic rollout (auto_rollup_window.cpp) of a map's block.
#include "iparamm2.h"
#include "render.h"

ISubMap::~ISubMap() = default;
MSTR ISubMap::GetSubTexmapSlotName(int i, bool localized) {
    return MSTR();
}
IMtlParams::~IMtlParams() = default;
ParamDlg::~ParamDlg() = default;
RenderGlobalContext::~RenderGlobalContext() = default;

IAutoMParamDlg* ClassDesc2::CreateParamDlgs(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj) {
    if (!obj) return nullptr;
    for (int i = 0; i < obj->NumParamBlocks(); ++i) {
        IParamBlock2* block = obj->GetParamBlock(i);
        if (block && block->GetDesc()->cd == this && (block->GetDesc()->flags & P_AUTO_UI))
            return CreateAutoMParamDlg(hwMtlEdit, imp, obj, block, this);
    }
    return nullptr;
}

void ClassDesc2::BeginEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    ReferenceTarget* target = dynamic_cast<ReferenceTarget*>(obj);
    if (!target || EditRollup(obj)) return;
    if (IAutoMParamDlg* rollup = CreateParamDlgs(nullptr, nullptr, target)) editRollups_.emplace_back(obj, rollup);
}

void ClassDesc2::EndEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    for (auto it = editRollups_.begin(); it != editRollups_.end(); ++it)
        if (it->first == obj) {
            it->second->DeleteThis();
            editRollups_.erase(it);
            return;
        }
}

IAutoMParamDlg* ClassDesc2::EditRollup(ReferenceMaker* obj) {
    for (const auto& [owner, rollup] : editRollups_)
        if (owner == obj) return rollup;
    return nullptr;
}
