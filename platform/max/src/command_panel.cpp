// The command panel's rollup pages: dialogs made from a plug-in's resources inside one hidden panel
// window, titled as the page asks, and destroyed when the object's editing ends.
#include "maxapi.h"

namespace {

constexpr int kPanelWidth = 216;

// Docked at the right edge of the primary screen, as the host docks it by default, so that floating
// windows opened near the screen's top-left corner do not cover it.
HWND panelWindow() {
    static HWND panel = nullptr;
    if (!panel || !IsWindow(panel))
        panel = CreateWindowExW(0, WC_DIALOG, u"Command Panel", WS_POPUP | WS_VISIBLE,
                                GetSystemMetrics(SM_CXSCREEN) - kPanelWidth, 0, kPanelWidth, 800, nullptr,
                                nullptr, nullptr, nullptr);
    return panel;
}

} // namespace

HWND Interface::AddRollupPage(HINSTANCE hInst, const MCHAR* dlgTemplate, DLGPROC dlgProc, const MCHAR* title,
                              LPARAM param, DWORD, int) {
    const HWND panel = panelWindow();
    const HWND page = panel ? CreateDialogParamW(hInst, dlgTemplate, panel, dlgProc, param) : nullptr;
    if (page && title) SetWindowTextW(page, title);
    return page;
}

void Interface::DeleteRollupPage(HWND hRollup) {
    if (hRollup && IsWindow(hRollup)) DestroyWindow(hRollup);
}
