// What the custom controls share: the control object a window keeps in its first window word, the
// notifications to the parent, edit fields that hand over typed values, and the text of a number.
// Internal to the library.
#pragma once

#include <custcont.h>

#include "platform/win32/kfx_gdi_shapes.h"

#include <functional>
#include <string>

namespace kfx::max::detail {

// The interface part every control implements the same way over its window.
template <class Interface> class WindowControl : public Interface {
public:
    explicit WindowControl(HWND hwnd) : hwnd_(hwnd) {}
    virtual ~WindowControl() = default;
    HWND GetHwnd() override { return hwnd_; }
    void Enable(BOOL onOff = TRUE) override { EnableWindow(hwnd_, onOff); }
    void Disable() override { Enable(FALSE); }
    BOOL IsEnabled() override { return IsWindowEnabled(hwnd_); }

protected:
    HWND hwnd_;
};

// True when the window's class is `className` (compared as Windows compares class names).
bool hasClass(HWND hwnd, const WCHAR* className);

// The control object of a window of `className`, kept in its first window word; null for other windows.
template <class Control> Control* controlOf(HWND hwnd, const WCHAR* className) {
    return hwnd && hasClass(hwnd, className) ? reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, 0))
                                             : nullptr;
}

// The procedure of a class whose windows each own a Control (made at WM_NCCREATE, deleted after
// WM_NCDESTROY); Control::handle answers the messages.
template <class Control>
LRESULT CALLBACK controlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Control(hwnd)));
    auto* control = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, 0));
    if (!control) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, 0, 0);
        delete control;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return control->handle(message, wParam, lParam);
}

// Sends the parent `message` with the control's id in LOWORD(wParam), `high` in HIWORD and the control's
// interface as lParam.
void notifyParent(HWND control, UINT message, BOOL high, ICustomControl* self);

// Calls `commit(edit)` when the user has changed the text of the single-line edit field and presses Return
// or leaves the field. The field's GWLP_USERDATA holds the hook until the field is destroyed; a second call
// replaces the commit.
void commitTypedText(HWND edit, std::function<void(HWND)> commit);

// A value as an edit field shows it: whole numbers plainly, others with three decimals.
std::u16string formatNumber(double value, bool whole);
// The number typed into an edit field (spaces around it allowed); false for anything else.
bool readNumber(HWND edit, double& value);

using kfx::win32::fillSolid;
using kfx::win32::frameSolid;
using kfx::win32::lineSolid;

LRESULT CALLBACK spinnerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK swatchWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace kfx::max::detail
