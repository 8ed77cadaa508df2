// Dialogs from registered templates: CreateDialogParamW builds the window and its controls in dialog
// units of the template's font, sends WM_SETFONT and WM_INITDIALOG; DefDlgProcW runs the dialog procedure
// with Windows' result rules.
#include "bitmap_font.h"
#include "resources.h"
#include "window_system.h"

#include <cstring>
#include <unordered_map>

namespace kfx::win32::detail {
namespace {

// Per-dialog base units: baseX is the font's average advance and baseY is its line height plus 2.
// One horizontal dialog unit is baseX/4 pixels and one vertical unit is baseY/8 pixels.
struct DialogUnits {
    int baseX;
    int baseY;
    HFONT ownedFont; // the template's font, deleted with the dialog
};

// Keyed by dialog handle. CreateDialogParamW adds an entry once the window exists, DefDlgProcW
// removes it on WM_NCDESTROY, and MapDialogRect reads it.
std::unordered_map<HWND, DialogUnits>& dialogUnits() {
    static std::unordered_map<HWND, DialogUnits> table;
    return table;
}

// Reads one of the dialog class's extra window words, such as DWLP_DLGPROC or DWLP_MSGRESULT.
LONG_PTR word(HWND dialog, int offset) {
    return GetWindowLongPtrW(dialog, offset);
}

// Messages whose answer is the dialog procedure's own return value rather than DWLP_MSGRESULT.
bool returnsDirectly(UINT message) {
    // The range covers the contiguous WM_CTLCOLOR* messages from edit through static, so a dialog
    // procedure answers them with its brush as the return value.
    return (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) || message == WM_INITDIALOG;
}

// Base units from the template's font: the average character width and the height of a line.
DialogUnits unitsFor(const DialogTemplate& dialog) {
    // Without DS_SETFONT or without a face name, the stock system font sets the units and no font
    // is owned.
    if (!(dialog.style & DS_SETFONT) || !dialog.fontFace) {
        const FontInfo system = fontInfo(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        return DialogUnits{fontMetrics(system).advance, std::abs(system.height) + 2, nullptr};
    }
    // Converts points to pixels at 96 DPI, rounding to nearest by adding half of 72. For example,
    // 8 pt gives (768+36)/72 = 11, so height is -11 and baseY is 13. The negative sign asks
    // CreateFontW for character height.
    const int height = -(dialog.fontPointSize * 96 + 36) / 72;
    const HFONT font =
        CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, dialog.fontFace);
    // The created font is owned by the returned DialogUnits and must be deleted on failed creation
    // or on WM_NCDESTROY.
    return DialogUnits{fontMetrics(fontInfo(font)).advance, std::abs(height) + 2, font};
}

RECT mapRect(const DialogUnits& units, short x, short y, short cx, short cy) {
    // Both edges are mapped from dialog units with truncating division, and the right edge comes
    // from x+cx rather than from a separately mapped width. For example, with baseX 6, x 10 and cx
    // 50 give left 15 and right 90.
    return RECT{x * units.baseX / 4, y * units.baseY / 8, (x + cx) * units.baseX / 4,
                (y + cy) * units.baseY / 8};
}

POINT dialogOrigin(const DialogTemplate& dialog, HWND parent, const RECT& windowSize) {
    // A child dialog, or one without a parent, is placed from 0,0. In every case the caller still
    // adds the template's mapped x and y.
    if ((dialog.style & WS_CHILD) || !parent) return POINT{0, 0};
    POINT origin{0, 0};
    if (dialog.style & DS_CENTER) {
        RECT around;
        GetWindowRect(parent, &around);
        // Centres the whole window on the parent's window rect. For example, a parent spanning
        // 100..500 and a window 200 wide give x = (100+500-200)/2 = 200.
        return POINT{(around.left + around.right - (windowSize.right - windowSize.left)) / 2,
                     (around.top + around.bottom - (windowSize.bottom - windowSize.top)) / 2};
    }
    // Template coordinates are relative to the parent's client origin unless DS_ABSALIGN makes
    // them screen coordinates.
    if (!(dialog.style & DS_ABSALIGN)) ClientToScreen(parent, &origin);
    return origin;
}

HWND firstTabStop(HWND dialog) {
    // Walks the children in z-order and returns the first that is a tab stop, visible and enabled,
    // or null. The result becomes WM_INITDIALOG's wParam.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return child;
    }
    return nullptr;
}

} // namespace
} // namespace kfx::win32::detail

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

HWND WINAPI CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC procedure,
                               LPARAM initParam) {
    const DialogTemplate* dialog = findDialogTemplate(module, name);
    if (!dialog) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The template size is a client size in dialog units; AdjustWindowRectEx grows it to the outer
    // window size for the dialog's styles.
    const DialogUnits units = unitsFor(*dialog);
    RECT frame = mapRect(units, 0, 0, dialog->cx, dialog->cy);
    AdjustWindowRectEx(&frame, dialog->style, FALSE, dialog->exStyle);
    const RECT place = mapRect(units, dialog->x, dialog->y, 0, 0);
    const POINT origin = dialogOrigin(*dialog, parent, frame);
    // The dialog is created hidden, so controls and WM_INITDIALOG are done before it can appear.
    // It is shown afterwards only if the template asked for WS_VISIBLE.
    const HWND hwnd =
        CreateWindowExW(dialog->exStyle, WC_DIALOG, dialog->caption, dialog->style & ~WS_VISIBLE,
                        origin.x + place.left, origin.y + place.top, frame.right - frame.left,
                        frame.bottom - frame.top, parent, nullptr, module, nullptr);
    if (!hwnd) {
        // No WM_NCDESTROY will arrive for a window that was never created, so the owned font is
        // released here.
        if (units.ownedFont) DeleteObject(units.ownedFont);
        return nullptr;
    }
    // The units are registered before WM_SETFONT and the controls exist, so MapDialogRect works
    // from WM_INITDIALOG onward. The procedure is stored only after creation, so it never sees the
    // creation messages.
    dialogUnits()[hwnd] = units;
    SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    const HFONT font = units.ownedFont ? units.ownedFont : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const DialogItem& item : dialog->items) {
        const RECT box = mapRect(units, item.x, item.y, item.cx, item.cy);
        const HWND control =
            CreateWindowExW(item.exStyle, item.className, item.text, item.style | WS_CHILD, box.left, box.top,
                            box.right - box.left, box.bottom - box.top, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), module, nullptr);
        // One failed control aborts the whole dialog unless DS_NOFAILCREATE is set. Destroying the
        // dialog sends WM_NCDESTROY, which frees the font and the table entry.
        if (!control && !(dialog->style & DS_NOFAILCREATE)) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    const HWND focus = firstTabStop(hwnd);
    // A nonzero WM_INITDIALOG result asks for focus on the first tab stop. IsWindow guards against
    // the procedure having destroyed that control.
    if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam) && focus &&
        IsWindow(focus))
        SetFocus(focus);
    if (IsWindow(hwnd) && (dialog->style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOWNORMAL);
    // The dialog procedure may have destroyed the dialog during WM_INITDIALOG; the caller then
    // gets null.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

LRESULT WINAPI DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!checkWindow(hwnd)) return 0;
    // The procedure sees WM_NCDESTROY but its result is ignored, and the table cleanup runs
    // regardless.
    if (message == WM_NCDESTROY) {
        // The template's font goes with the dialog, whatever its procedure does with the message.
        if (const auto procedure = reinterpret_cast<DLGPROC>(word(hwnd, DWLP_DLGPROC)))
            procedure(hwnd, message, wParam, lParam);
        const auto found = dialogUnits().find(hwnd);
        if (found != dialogUnits().end()) {
            if (found->second.ownedFont) DeleteObject(found->second.ownedFont);
            dialogUnits().erase(found);
        }
        return 0;
    }
    if (const auto procedure = reinterpret_cast<DLGPROC>(word(hwnd, DWLP_DLGPROC))) {
        // Cleared first, so a procedure that handles a message without setting DWLP_MSGRESULT
        // answers 0.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        const INT_PTR handled = procedure(hwnd, message, wParam, lParam);
        if (handled)
            return returnsDirectly(message) ? handled : (IsWindow(hwnd) ? word(hwnd, DWLP_MSGRESULT) : 0);
        if (!IsWindow(hwnd)) return 0;
    }
    switch (message) {
    case WM_SETFONT:
        // The dialog keeps its font in its own record; unlike the controls, it does not repaint on
        // WM_SETFONT.
        findWindow(hwnd)->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(findWindow(hwnd)->font);
    case WM_CLOSE:
        // A dialog closes by its IDCANCEL command, which its procedure may or may not act on.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Only dialogs made by CreateDialogParamW have units. Each edge is converted with the same formula
// as mapRect, so a rect holding x, y, x+cx, y+cy maps exactly as the template's controls do.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    const auto found = dialogUnits().find(dialog);
    if (found == dialogUnits().end() || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const DialogUnits& units = found->second;
    *rect = RECT{rect->left * units.baseX / 4, rect->top * units.baseY / 8, rect->right * units.baseX / 4,
                 rect->bottom * units.baseY / 8};
    return TRUE;
}

} // extern "C"
