// Parameter maps: the automatic rollout that shows a parameter block's p_ui controls in the material
// editor. The headless host keeps the rollout as data; it has a window only when drawn through Win32.
#pragma once

#include "imtl.h"
#include "iparamb2.h"

class CoreExport IParamMap2 {
public:
    virtual ~IParamMap2();
    virtual ParamBlockDesc2* GetDesc() = 0;
    virtual IParamBlock2* GetParamBlock() = 0;
    // The rollout window; null while the rollout is not drawn.
    virtual HWND GetHWnd() = 0;
};

class CoreExport IAutoMParamDlg : public ParamDlg {
public:
    virtual IParamMap2* GetMap() = 0;
};

// The rollout a ClassDesc2 builds for one automatic block of a map or material.
CoreExport IAutoMParamDlg* CreateAutoMParamDlg(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj,
                                               IParamBlock2* block, ClassDesc2* cd);
