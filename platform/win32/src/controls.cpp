// The predefined window classes and what their procedures share: colour requests to the parent, fonts,
// notifications and one-colour drawing.
#include "controls.h"

namespace kfx::win32::detail {

void notifyParent(HWND control, WORD code) {
    const HWND parent = GetParent(control);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                     reinterpret_cast<LPARAM>(control));
}

// A parent that returns no brush leaves the colours of DefWindowProc's answer.
HBRUSH controlColors(HWND control, HDC dc, UINT message) {
    const HWND parent = GetParent(control);
    LRESULT brush = parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(control))
                           : 0;
    if (!brush)
        brush =
            DefWindowProcW(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    return reinterpret_cast<HBRUSH>(brush);
}

bool commonControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    Window* window = findWindow(hwnd);
    switch (message) {
    case WM_SETFONT:
        window->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) invalidateWindow(*window, nullptr, true);
        result = 0;
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(window->font);
        return true;
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        invalidateWindow(*window, nullptr, true);
        result = 0;
        return true;
    case WM_SETTEXT:
        result = DefWindowProcW(hwnd, message, wParam, lParam);
        if (Window* changed = findWindow(hwnd)) invalidateWindow(*changed, nullptr, true);
        return true;
    default:
        return false;
    }
}

void registerControlClasses() {
    struct Entry {
        LPCWSTR name;
        WNDPROC proc;
        UINT style;
        int windowExtra;
        int background; // system colour + 1, or 0
    };
    // The dialog class keeps its procedure and results in its extra bytes (DWLP_*); the host's custom
    // button keeps its SDK wrapper in its first window word.
    const Entry entries[] = {
        {TEXT("Static"), staticProc, CS_PARENTDC, 0, 0},
        {TEXT("Button"), buttonProc, CS_PARENTDC | CS_DBLCLKS, 0, 0},
        {TEXT("Edit"), editProc, CS_PARENTDC | CS_DBLCLKS, 0, 0},
        {TEXT("ComboBox"), comboProc, CS_PARENTDC | CS_DBLCLKS, 0, 0},
        {TEXT("ListBox"), listBoxProc, CS_PARENTDC | CS_DBLCLKS, 0, 0},
        {TEXT("msctls_trackbar32"), trackbarProc, CS_DBLCLKS, 0, 0},
        {TEXT("tooltips_class32"), tooltipProc, CS_DBLCLKS | CS_SAVEBITS, 0, 0},
        {TEXT("CustButton"), buttonProc, CS_DBLCLKS, int(sizeof(LONG_PTR)), 0},
        {TEXT("#32770"), DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, 3 * int(sizeof(LONG_PTR)), COLOR_BTNFACE + 1},
    };
    for (const Entry& entry : entries) {
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.style = entry.style | CS_GLOBALCLASS;
        wndClass.lpfnWndProc = entry.proc;
        wndClass.cbWndExtra = entry.windowExtra;
        wndClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wndClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(entry.background));
        wndClass.lpszClassName = entry.name;
        registerSystemClass(wndClass);
    }
}

} // namespace kfx::win32::detail
