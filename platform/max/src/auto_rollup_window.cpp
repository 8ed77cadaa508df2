// The automatic rollout of a parameter block drawn as 3ds Max draws it: the block's dialog template (from
// the module of the class that owns the block) as a window, one set of controls per p_ui entry kept in
// step with the block. The user's changes write the block; every change of the block, whoever made it,
// shows in the controls. Without a material editor window the rollout is a page of its own, titled by the
// descriptor's title string.
#include "param_map_controls.h"

#include <iparamm2.h>

#include <memory>

IParamMap2::~IParamMap2() = default;

namespace {

using namespace kfx::max::detail;

class AutoRollup;

// The rollout's reference to the block it shows: the block's change notifications reach the rollout
// through it, and the block stays alive while it is shown.
class BlockLink final : public ReferenceMaker {
public:
    explicit BlockLink(AutoRollup& rollup) : rollup_(rollup) {}
    IParamBlock2* block() const { return block_; }

    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block_; }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage message, BOOL) override;

protected:
    void SetReference(int, RefTargetHandle target) override { block_ = static_cast<IParamBlock2*>(target); }

private:
    AutoRollup& rollup_;
    IParamBlock2* block_ = nullptr;
};

class AutoRollup final : public IAutoMParamDlg, public IParamMap2 {
public:
    AutoRollup(ReferenceTarget* thing, IParamBlock2* block, ClassDesc2* cd, IMtlParams* imp)
        : thing_(thing), desc_(block->GetDesc()), cd_(cd), imp_(imp), link_(*this) {
        link_.ReplaceReference(0, block);
    }
    ~AutoRollup() override {
        if (IsWindow(page_))
            DestroyWindow(page_);
        else if (IsWindow(dialog_))
            DestroyWindow(dialog_);
    }

    // Builds the windows; false when the class's module has no such dialog template.
    bool open(HWND hwMtlEdit);

    Class_ID ClassID() override { return cd_->ClassID(); }
    // Shows another map of the same class: the rollout follows its block of the same id.
    void SetThing(ReferenceTarget* m) override {
        IParamBlock2* block = m ? m->GetParamBlockByID(desc_->ID) : nullptr;
        if (!block) return;
        thing_ = m;
        link_.ReplaceReference(0, block);
        showValues();
    }
    ReferenceTarget* GetThing() override { return thing_; }
    void SetTime(TimeValue t) override {
        time_ = t;
        showValues();
    }
    void ReloadDialog() override { showValues(); }
    void ActivateDlg(BOOL onOff) override {}
    void DeleteThis() override { delete this; }
    IParamMap2* GetMap() override { return this; }

    ParamBlockDesc2* GetDesc() override { return desc_; }
    IParamBlock2* GetParamBlock() override { return link_.block(); }
    HWND GetHWnd() override { return dialog_; }

    // From the dialog procedure.
    void attach(HWND dialog) {
        dialog_ = dialog;
        for (const ParamDef& def : desc_->paramdefs)
            setUpControls(dialog, cd_->HInstance(), def);
        showValues();
    }
    void detach() { dialog_ = nullptr; }
    bool controlChanged(int controlId, UINT message, WORD code) {
        IParamBlock2* block = link_.block();
        const ParamDef* def = block && dialog_ ? paramOfControl(*desc_, controlId) : nullptr;
        if (!def || !takeControlValue(dialog_, *block, *def, controlId, message, code, time_)) return false;
        if (imp_) imp_->MtlChanged();
        return true;
    }
    void showValues() {
        IParamBlock2* block = link_.block();
        if (!block || !dialog_) return;
        for (const ParamDef& def : desc_->paramdefs)
            showParamValue(dialog_, *block, def, time_);
    }

private:
    ReferenceTarget* thing_;
    ParamBlockDesc2* desc_;
    ClassDesc2* cd_;
    IMtlParams* imp_;
    BlockLink link_;
    TimeValue time_ = 0;
    HWND page_ = nullptr; // the rollout's own top-level page, when there is no editor window
    HWND dialog_ = nullptr;
};

RefResult BlockLink::NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage message, BOOL) {
    if (message == REFMSG_CHANGE) rollup_.showValues();
    return REF_SUCCEED;
}

INT_PTR CALLBACK rollupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<AutoRollup*>(lParam)->attach(dialog);
        return FALSE; // an opening rollout takes no focus
    }
    auto* rollup = reinterpret_cast<AutoRollup*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!rollup) return FALSE;
    switch (message) {
    case WM_COMMAND:
    case CC_SPINNER_CHANGE:
    case CC_COLOR_CHANGE:
    case WM_CUSTEDIT_ENTER:
        return rollup->controlChanged(LOWORD(wParam), message, HIWORD(wParam)) ? TRUE : FALSE;
    case WM_DESTROY:
        rollup->detach();
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

bool AutoRollup::open(HWND hwMtlEdit) {
    const HINSTANCE module = cd_->HInstance();
    InitCustomControls(module);
    HWND parent = hwMtlEdit;
    if (!parent) {
        WCHAR title[128] = {};
        LoadStringW(module, UINT(desc_->title), title, 128);
        page_ = CreateWindowExW(0, WC_DIALOG, title, WS_POPUP | WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT, 0,
                                0, nullptr, nullptr, module, nullptr);
        parent = page_;
    }
    if (parent)
        CreateDialogParamW(module, MAKEINTRESOURCEW(desc_->dlg_template), parent, rollupDialogProc,
                           reinterpret_cast<LPARAM>(this));
    if (!dialog_) return false;
    if (page_) {
        // The page fits the dialog exactly.
        RECT size;
        GetWindowRect(dialog_, &size);
        OffsetRect(&size, -size.left, -size.top);
        AdjustWindowRectEx(&size, WS_POPUP | WS_CAPTION, FALSE, 0);
        SetWindowPos(page_, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(page_, SW_SHOWNA);
    }
    return true;
}

} // namespace

IAutoMParamDlg* CreateAutoMParamDlg(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj,
                                    IParamBlock2* block, ClassDesc2* cd) {
    if (!obj || !block || !cd) return nullptr;
    auto rollup = std::make_unique<AutoRollup>(obj, block, cd, imp);
    return rollup->open(hwMtlEdit) ? rollup.release() : nullptr;
}
