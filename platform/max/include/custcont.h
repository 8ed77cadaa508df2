// The host's custom controls as a dialog reaches them: the spinner (up/down arrows beside an edit field),
// the colour swatch and the custom button. A dialog template names their window classes ("SpinnerControl",
// "ColorSwatch", "CustButton"), which exist once InitCustomControls has run; the Get* calls hand out the
// interface of such a control window. An interface lives as long as its window: Release* only ends a
// caller's use of it.
#pragma once

#include "acolor.h"
#include "maxtypes.h"
#include "coreexp.h"
#include "strbasic.h"

#include <windows.h>

// How a spinner's linked edit field shows and reads its value: whole numbers or decimals (the POS_ forms
// refuse negative input; UNIVERSE is a length, TIME a frame number).
enum EditSpinnerType {
    EDITTYPE_INT,
    EDITTYPE_FLOAT,
    EDITTYPE_UNIVERSE,
    EDITTYPE_POS_INT,
    EDITTYPE_POS_FLOAT,
    EDITTYPE_POS_UNIVERSE,
    EDITTYPE_TIME,
};

// Notifications a control sends its parent: LOWORD(wParam) is the control's id, lParam the control's
// interface (ISpinnerControl* or IColorSwatch*).
#define CC_SPINNER_CHANGE (WM_USER + 600)     // HIWORD(wParam): TRUE while the user drags the arrows
#define CC_SPINNER_BUTTONDOWN (WM_USER + 601) // the user pressed the arrows
#define CC_SPINNER_BUTTONUP (WM_USER + 602)   // HIWORD(wParam): TRUE when the drag was accepted
#define CC_COLOR_CHANGE (WM_USER + 603)       // the swatch's colour changed
// Sent to the parent of an edit field whose typed text is to be taken (the user changed it, then pressed
// Return or left the field): wParam is the field's id, lParam its window.
#define WM_CUSTEDIT_ENTER (WM_USER + 685)

class CoreExport ICustomControl {
public:
    virtual HWND GetHwnd() = 0;
    virtual void Enable(BOOL onOff = TRUE) = 0;
    virtual void Disable() = 0;
    virtual BOOL IsEnabled() = 0;

protected:
    virtual ~ICustomControl();
};

// A value the user changes by clicking the arrows (one step of the scale), by dragging them (one step per
// pixel, up to increase) or by typing into the linked edit field (Return or leaving the field takes it).
// User changes stay within the limits and notify the parent with CC_SPINNER_CHANGE; SetValue shows what
// it is given.
class CoreExport ISpinnerControl : public ICustomControl {
public:
    virtual float GetFVal() = 0;
    virtual int GetIVal() = 0;
    virtual void SetScale(float s) = 0;
    virtual void SetValue(float v, int notify) = 0;
    virtual void SetValue(int v, int notify) = 0;
    // limitCurValue: the current value is clamped into the new limits.
    virtual void SetLimits(int min, int max, int limitCurValue = TRUE) = 0;
    virtual void SetLimits(float min, float max, int limitCurValue = TRUE) = 0;
    // The edit field that shows the value and takes typed values, of the given kind.
    virtual void LinkToEdit(HWND hEdit, EditSpinnerType type) = 0;
    // Indeterminate: the field shows no value (a selection of several differing values).
    virtual void SetIndeterminate(BOOL i = TRUE) = 0;
    virtual BOOL IsIndeterminate() = 0;
};

// A colour shown as a filled box. SetColor / SetAColor with notify send CC_COLOR_CHANGE, as the host's
// colour selector does when the user picks a colour.
class CoreExport IColorSwatch : public ICustomControl {
public:
    // Each returns the previous colour.
    virtual COLORREF SetColor(COLORREF c, int notify = FALSE) = 0;
    virtual AColor SetAColor(AColor c, int notify = FALSE) = 0;
    virtual COLORREF GetColor() = 0;
    virtual AColor GetAColor() = 0;
};

class ReferenceTarget;

// Slot owners a drag-and-drop manager reports (where the things it hands out live).
#define OWNER_MEDIT_SAMPLE 0
#define OWNER_BROWSE_NEW 1
#define OWNER_SCENE 3

// What a control does with maps and materials dragged onto it (from the material editor or a browser),
// and what it hands out when a drag starts from it. The host asks OkToDrop while the drag is over the
// control and calls Drop when the user lets go there.
class CoreExport DADMgr {
public:
    virtual ~DADMgr();
    // The super class of what a drag started from this control carries.
    virtual SClass_ID GetDragType(HWND hwnd, POINT p) = 0;
    virtual BOOL OkToDrop(ReferenceTarget* dropThis, HWND hfrom, HWND hto, POINT p, SClass_ID type,
                          BOOL isNew = FALSE) = 0;
    virtual int SlotOwner() { return OWNER_MEDIT_SAMPLE; }
    // What a drag started from this control carries; null: nothing to drag.
    virtual ReferenceTarget* GetInstance(HWND hwnd, POINT p, SClass_ID type) = 0;
    // bSrcClone: the user asked for a copy of what is dropped.
    virtual void Drop(ReferenceTarget* dropThis, HWND hwnd, POINT p, SClass_ID type, DADMgr* srcMgr = nullptr,
                      BOOL bSrcClone = FALSE) = 0;
    virtual BOOL AutoTooltip() { return FALSE; }
};

// A push button of the host's style; clicks reach the parent as WM_COMMAND BN_CLICKED.
class CoreExport ICustButton : public ICustomControl {
public:
    // Copies the button's text, cut to ct characters including the terminator.
    virtual void GetText(MCHAR* text, int ct) = 0;
    virtual void SetText(const MCHAR* text) = 0;
    // Makes the button a drop target (and drag source) handled by `dad`; null: neither.
    virtual void SetDADMgr(DADMgr* dad) = 0;
    virtual DADMgr* GetDADMgr() = 0;
};

// Null when the window is not a control of that class.
CoreExport ISpinnerControl* GetISpinner(HWND hCtrl);
CoreExport void ReleaseISpinner(ISpinnerControl* isc);
CoreExport IColorSwatch* GetIColorSwatch(HWND hCtrl);
CoreExport void ReleaseIColorSwatch(IColorSwatch* ics);
CoreExport ICustButton* GetICustButton(HWND hCtrl);
CoreExport void ReleaseICustButton(ICustButton* icb);

// Registers the window classes "SpinnerControl" and "ColorSwatch" when they are missing (a new session
// forgets them); the Win32 stand-in provides "CustButton" itself.
CoreExport void InitCustomControls(HINSTANCE hInst);
