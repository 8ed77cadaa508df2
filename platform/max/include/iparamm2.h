// Parameter maps: the automatic rollout that shows a parameter block's p_ui controls in the material
// editor, a window built from the block's dialog template whose controls follow the block and write it.
#pragma once

#include "imtl.h"
#include "iparamb2.h"

class CoreExport IParamMap2 {
public:
    virtual ~IParamMap2();
    virtual ParamBlockDesc2* GetDesc() = 0;
    virtual IParamBlock2* GetParamBlock() = 0;
    // The rollout's dialog (its controls are the dialog's items); null once the window is gone.
    virtual HWND GetHWnd() = 0;
};

class CoreExport IAutoMParamDlg : public ParamDlg {
public:
    virtual IParamMap2* GetMap() = 0;
};

// The rollout a ClassDesc2 builds for one automatic block of a map or material: the dialog template
// desc->dlg_template of cd's module, as a child of the editor window or, without one, on a top-level page
// of its own captioned with the string desc->title. Null when the module has no such template.
CoreExport IAutoMParamDlg* CreateAutoMParamDlg(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj,
                                               IParamBlock2* block, ClassDesc2* cd);
