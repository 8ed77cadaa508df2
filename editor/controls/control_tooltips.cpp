// The tooltip window of the panel. Each tool's text points at the constant help text; nothing is copied.
#include "editor/controls/control_tooltips.h"

#include "editor/controls/control_help.h"
#include "settings/settings_record.h"

#include <commctrl.h>

namespace {

// Setting a maximum width also puts the tooltip into multiline mode, so the CR LF breaks in the
// help texts show as separate lines; longer lines wrap at this many pixels.
constexpr int kMaxTipWidth = 420;
// How long a tip stays up while the pointer rests; it fits the 16-bit low word that
// TTM_SETDELAYTIME reads.
constexpr int kAutoPopMs = 32000;
constexpr int kInitialMs = 350;

HWND tooltip = nullptr;

} // namespace

void detachControlTooltips() {
    // The tooltip is owned by the panel and is destroyed along with it, so the stored handle may
    // already be stale; IsWindow guards that case.
    if (tooltip && IsWindow(tooltip)) DestroyWindow(tooltip);
    tooltip = nullptr;
}

HWND controlTooltipWindow() {
    return tooltip && IsWindow(tooltip) ? tooltip : nullptr;
}

void attachControlTooltips(HWND panel) {
    // Each call rebuilds from scratch, so no tools are left behind for controls that no longer
    // exist, and turning tips off and calling again leaves none.
    detachControlTooltips();
    if (!panel || !simSettings().showTips) return;
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, panel, nullptr, nullptr, nullptr);
    if (!tooltip) return;
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, kAutoPopMs);
    SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, kInitialMs);
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const WCHAR* help = controlHelpText(GetDlgCtrlID(child));
        if (!help) continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes the child's whole window the tool's area, and TTF_SUBCLASS lets the
        // tooltip see its mouse messages itself, so no relaying is needed.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = panel;
        tool.uId = reinterpret_cast<UINT_PTR>(child);
        tool.lpszText = const_cast<LPWSTR>(help);
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
}
