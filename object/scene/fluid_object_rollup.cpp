// The fluid object's command-panel rollup (dialog 3000): the viewport-icon options written straight into
// the settings, read-outs of the cell size and the particle count refreshed four times a second, and the
// buttons that open the editor panel and the about window. Editing the object opens the panel too.
#include "object/scene/fluid_object.h"

#include "editor/about_window.h"
#include "editor/editor_window.h"
#include "object/scene/change_notification.h"
#include "object/settings/settings_record.h"
#include "platform/os/text.h"
#include "resources/fluid_resources.h"
#include "solver/solver.h"

#include <commctrl.h>
#include <maxapi.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 250;
constexpr int kMarkTrackMin = 5;   // mark size 0.05
constexpr int kMarkTrackMax = 500; // mark size 5.00

HWND rollupWindow = nullptr;

void setText(HWND dialog, int id, const char* utf8) {
    SetDlgItemTextW(dialog, id, kfx::os::utf8ToWide(utf8).c_str());
}

void showMarkSize(HWND dialog, float markSize) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", markSize);
    setText(dialog, IDC_ROLLUP_MARK_VALUE, text);
}

// The track-bar position of a mark size: the size x 100 rounded down, kept inside the track's range (a
// size loaded from a scene may lie anywhere, or be no number at all).
int markTrackPosition(float markSize) {
    const float position = std::floor(markSize * 100.0f);
    if (!(position >= float(kMarkTrackMin))) return kMarkTrackMin;
    return position > float(kMarkTrackMax) ? kMarkTrackMax : int(position);
}

// The gizmo ticks measure the cell size only while they are drawn: after a run without them, the size the
// solver simulates at is the one to show.
float simulatedCellSize() {
    int nx = 0, ny = 0, nz = 0;
    float cell = 0.0f, ox = 0.0f, oy = 0.0f, oz = 0.0f;
    return getGridInfo(nx, ny, nz, cell, ox, oy, oz) > 0 ? cell : 0.0f;
}

void fillRollup(HWND dialog) {
    const SimSettings& s = simSettings();
    CheckDlgButton(dialog, IDC_ROLLUP_SHOW_MARK, s.showMark ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(dialog, IDC_ROLLUP_MARK_SIZE, TBM_SETRANGE, TRUE,
                        MAKELPARAM(kMarkTrackMin, kMarkTrackMax));
    SendDlgItemMessageW(dialog, IDC_ROLLUP_MARK_SIZE, TBM_SETPOS, TRUE, markTrackPosition(s.markSize));
    showMarkSize(dialog, s.markSize);
    CheckDlgButton(dialog, IDC_ROLLUP_GIZMO_TICKS, s.gizmoTicks ? BST_CHECKED : BST_UNCHECKED);
    char text[64];
    const float cell = s.tickCellSize > 0.0f ? s.tickCellSize : simulatedCellSize();
    if (cell > 0.0f)
        std::snprintf(text, sizeof text, "cell size: %.3f units", cell);
    else
        std::snprintf(text, sizeof text, "cell size: -");
    setText(dialog, IDC_ROLLUP_CELL_SIZE, text);
    std::snprintf(text, sizeof text, "particles: %d", s.simulatedParticles);
    setText(dialog, IDC_ROLLUP_PARTICLES, text);
}

HWND hostMainWindow() {
    Interface* ip = GetCOREInterface();
    return ip ? ip->GetMAXHWnd() : nullptr;
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

} // namespace

INT_PTR CALLBACK fluidRollupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        rollupWindow = dialog;
        fillRollup(dialog);
        SetTimer(dialog, kRefreshTimer, kRefreshMs, nullptr);
        return TRUE;
    case WM_DESTROY:
        KillTimer(dialog, kRefreshTimer);
        rollupWindow = nullptr;
        return TRUE;
    case WM_TIMER:
        if (wParam != kRefreshTimer) return FALSE;
        fillRollup(dialog);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_ROLLUP_SHOW_MARK:
            simSettings().showMark = checked(dialog, IDC_ROLLUP_SHOW_MARK) ? 1 : 0;
            notifyAllFluidObjects();
            return TRUE;
        case IDC_ROLLUP_GIZMO_TICKS:
            simSettings().gizmoTicks = checked(dialog, IDC_ROLLUP_GIZMO_TICKS) ? 1 : 0;
            notifyAllFluidObjects();
            return TRUE;
        case IDC_ROLLUP_OPEN_PANEL:
            openEditorPanel(fluidModuleHandle(), hostMainWindow());
            return TRUE;
        case IDC_ROLLUP_ABOUT:
            showAboutWindow();
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HSCROLL: {
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, IDC_ROLLUP_MARK_SIZE)) return FALSE;
        const auto position = SendDlgItemMessageW(dialog, IDC_ROLLUP_MARK_SIZE, TBM_GETPOS, 0, 0);
        simSettings().markSize = float(position) / 100.0f;
        showMarkSize(dialog, simSettings().markSize);
        notifyAllFluidObjects();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void refreshFluidRollup() {
    if (rollupWindow) fillRollup(rollupWindow);
}

void KestrineFluidObject::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    SimpleObject2::BeginEditParams(ip, flags, prev);
    if (!ip) return;
    ip->AddRollupPage(fluidModuleHandle(), MAKEINTRESOURCEW(IDD_FLUID_ROLLUP), fluidRollupProc,
                      _M("KestrineFX Dazuzi"));
    openEditorPanel(fluidModuleHandle(), ip->GetMAXHWnd());
}

void KestrineFluidObject::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    if (ip && rollupWindow) ip->DeleteRollupPage(rollupWindow);
    SimpleObject2::EndEditParams(ip, flags, next);
}
