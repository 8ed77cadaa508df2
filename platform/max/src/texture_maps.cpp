// Out-of-line parts of the texture-map classes (sub-map mix-in, editor interfaces, render context) and the
// automatic material-editor rollout that ClassDesc2::CreateParamDlgs builds for a map's parameter block.
#include "iparamm2.h"
#include "render.h"

ISubMap::~ISubMap() = default;
MSTR ISubMap::GetSubTexmapSlotName(int i, bool localized) {
    return MSTR();
}
IMtlParams::~IMtlParams() = default;
ParamDlg::~ParamDlg() = default;
IParamMap2::~IParamMap2() = default;
RenderGlobalContext::~RenderGlobalContext() = default;

namespace {

// The rollout of one automatic block: which block of which map it shows, at which time.
class AutoMParamDlg : public IAutoMParamDlg, public IParamMap2 {
public:
    AutoMParamDlg(ReferenceTarget* thing, IParamBlock2* block, ClassDesc2* cd)
        : thing_(thing), block_(block), cd_(cd) {}

    Class_ID ClassID() override { return cd_->ClassID(); }
    // Shows another map of the same class: the rollout follows its block of the same id.
    void SetThing(ReferenceTarget* m) override {
        IParamBlock2* block = m ? m->GetParamBlockByID(block_->ID()) : nullptr;
        if (block) {
            thing_ = m;
            block_ = block;
        }
    }
    ReferenceTarget* GetThing() override { return thing_; }
    void SetTime(TimeValue t) override { time_ = t; }
    void ReloadDialog() override {}
    void ActivateDlg(BOOL onOff) override {}
    void DeleteThis() override { delete this; }
    IParamMap2* GetMap() override { return this; }

    ParamBlockDesc2* GetDesc() override { return block_->GetDesc(); }
    IParamBlock2* GetParamBlock() override { return block_; }
    HWND GetHWnd() override { return nullptr; }

private:
    ReferenceTarget* thing_;
    IParamBlock2* block_;
    ClassDesc2* cd_;
    TimeValue time_ = 0;
};

} // namespace

IAutoMParamDlg* CreateAutoMParamDlg(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj,
                                    IParamBlock2* block, ClassDesc2* cd) {
    return obj && block && cd ? new AutoMParamDlg(obj, block, cd) : nullptr;
}

IAutoMParamDlg* ClassDesc2::CreateParamDlgs(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj) {
    if (!obj) return nullptr;
    for (int i = 0; i < obj->NumParamBlocks(); ++i) {
        IParamBlock2* block = obj->GetParamBlock(i);
        if (block && block->GetDesc()->cd == this && (block->GetDesc()->flags & P_AUTO_UI))
            return CreateAutoMParamDlg(hwMtlEdit, imp, obj, block, this);
    }
    return nullptr;
}
