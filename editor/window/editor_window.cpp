// The editor window: opening, closing and destroying it, and its window procedure for sizing, scrolling,
// its timers 2 to 4, painting and the section headers' commands. The controls' own commands go to the
// panel's command handlers.
#include "editor/window/editor_window.h"

#include "editor/about/about_window.h"
#include "editor/commands/checkbox_commands.h"
#include "editor/commands/combo_commands.h"
#include "editor/controls/panel_view.h"
#include "editor/presets/combo_contents.h"
#include "settings/control_table.h"
#include "editor/controls/control_tooltips.h"
#include "editor/commands/panel_commands.h"
#include "editor/window/panel_fonts.h"
#include "editor/window/panel_layout.h"
#include "editor/window/panel_painting.h"
#include "editor/window/panel_registry.h"
#include "editor/window/panel_sections.h"
#include "editor/window/panel_state.h"
#include "editor/window/panel_timer.h"
#include "editor/commands/quick_start.h"
#include "editor/readouts/status_readouts.h"
#include "editor/commands/value_edits.h"
#include "object/scene/change_notification.h"
#include "object/scene/fluid_object_scene.h"
#include "solver/solver.h"

#include <commctrl.h>
#include <maxapi.h>
#include <windowsx.h>

#include <algorithm>

namespace {

// The class name registerPanelClass registers and openEditorPanel creates the window with;
// destroyEditorPanel unregisters it under the same name.
constexpr const WCHAR* kPanelClass = TEXT("KestrineFluidEditorWnd");
constexpr int kScrollLine = 28;
// Period of the repeating refresh timer that calls panelTimerTick, about 30 times a second.
constexpr UINT kRefreshMs = 33;
// Relayout and placement saving wait this long after a size or move; SetTimer with an id already
// running restarts its wait, so a drag lays out or saves once, after it stops.
constexpr UINT kRelayoutDelayMs = 120;
constexpr UINT kPlacementDelayMs = 400;
constexpr int kAboutButton = 2133;
constexpr int kQuickStartButton = 2217;
// onNodeDeleted is registered with this code in openEditorPanel and unregistered with it in
// closeEditorPanel; both calls must pass the same code.
constexpr int kNodeDeletedCode = NOTIFY_SCENE_POST_DELETED_NODE;

// Bound once to the panel state that the layout, timer and painting code also read and write.
PanelState& state = panelState();
HINSTANCE classInstance = nullptr; // the module the panel's class was registered for

int clientHeight(HWND panel) {
    RECT client{};
    GetClientRect(panel, &client);
    return client.bottom - client.top;
}

// Moves the content to `offset` (clamped); only a change of the offset moves the children.
void scrollTo(HWND panel, int offset) {
    // The largest offset is the content height less the view height, never below 0: content 2000
    // and view 700 allow 0 to 1300, so 1500 becomes 1300, and content shorter than the view pins
    // the offset at 0.
    offset = std::clamp(offset, 0, std::max(0, state.contentHeight - clientHeight(panel)));
    if (offset == state.scrollOffset) return;
    state.scrollOffset = offset;
    // scrollPanel moves the children to the new offset and updates the scroll bar.
    scrollPanel(panel);
}

// Arrow clicks step kScrollLine, page clicks step one client height and the thumb follows its
// track position; scrollTo clamps each result.
void onVerticalScroll(HWND panel, int code) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS | SIF_POS;
    // The track position is read from the scroll bar because the message's 16-bit position word
    // cannot hold offsets above 65535.
    GetScrollInfo(panel, SB_VERT, &info);
    const int page = clientHeight(panel);
    switch (code) {
    case SB_LINEUP:
        scrollTo(panel, state.scrollOffset - kScrollLine);
        break;
    case SB_LINEDOWN:
        scrollTo(panel, state.scrollOffset + kScrollLine);
        break;
    case SB_PAGEUP:
        scrollTo(panel, state.scrollOffset - page);
        break;
    case SB_PAGEDOWN:
        scrollTo(panel, state.scrollOffset + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        scrollTo(panel, info.nTrackPos);
        break;
    // Other codes, such as SB_ENDSCROLL, leave the offset as it is.
    default:
        break;
    }
}

void onSize(HWND panel, WPARAM kind, int width) {
    // A minimised window reports a zero client size, which is neither laid out nor scrolled for.
    if (kind == SIZE_MINIMIZED) return;
    // While layoutPanel runs, the size it sets itself (sizeToContent) arrives here; only the
    // scroll is refreshed, so that size starts no relayout and no placement save.
    if (state.layoutRunning) {
        scrollPanel(panel);
        return;
    }
    // Sizes seen before the window counts as sized (from a restored placement or sizeToContent)
    // are not saved.
    if (state.sized) SetTimer(panel, kPanelPlacementTimer, kPlacementDelayMs, nullptr);
    // A relayout is asked for only when controls exist and the new width gives another column
    // count under panelColumnCount's (width - 8) / kPanelColumnPitchMin.
    if (state.sized && !state.placed.empty() && panelColumnCount(width) != state.columnCount) {
        state.relayoutRequested = true;
        SetTimer(panel, kPanelRelayoutTimer, kRelayoutDelayMs, nullptr);
    }
    scrollPanel(panel);
}

void onTimer(HWND panel, UINT_PTR timer) {
    switch (timer) {
    // The refresh timer repeats; the other timers are one-shot and are killed as they arrive.
    case kPanelRefreshTimer:
        panelTimerTick(panel);
        return;
    case kPanelRelayoutTimer: {
        KillTimer(panel, timer);
        // A layout running now, or a request already handled, leaves nothing to do.
        if (!state.relayoutRequested || state.layoutRunning) return;
        state.relayoutRequested = false;
        RECT client{};
        GetClientRect(panel, &client);
        // A forced request lays out even at an unchanged column count; the flag is cleared first
        // so it counts once.
        const bool forced = state.forcedRelayout;
        state.forcedRelayout = false;
        // The width is read again here, as the window may have returned to the old column count
        // during the delay.
        if (!forced && panelColumnCount(client.right - client.left) == state.columnCount) return;
        relayoutPanel(panel);
        return;
    }
    case kPanelTooltipTimer:
        KillTimer(panel, timer);
        if (state.tooltipsPending && !state.layoutRunning) {
            state.tooltipsPending = false;
            attachControlTooltips(panel);
        }
        return;
    case kPanelPlacementTimer:
        KillTimer(panel, timer);
        // A placement seen in the middle of a layout is not saved.
        if (!state.layoutRunning) savePanelPlacement(panel);
        return;
    default:
        return;
    }
}

// A control's command: the typed values and header clicks are the window's own; the rest are the
// panel's commands. Lists act only when the user picked another entry.
void onCommand(HWND panel, int id, int notification, HWND control) {
    // Value boxes carry ids above kValueBoxIdOffset; a typed value is committed when its box loses
    // focus, not on each keystroke.
    if (id > kValueBoxIdOffset) {
        if (notification == EN_KILLFOCUS) commitTypedValue(panel, id);
        return;
    }
    // Header ids follow kSectionHeaderIdBase, one per section slot; notification 0 is a click
    // (BN_CLICKED and STN_CLICKED are both 0).
    if (id >= kSectionHeaderIdBase && id < kSectionHeaderIdBase + kPanelSectionSlots) {
        if (notification == 0) toggleSectionAt(panel, id - kSectionHeaderIdBase);
        return;
    }
    // An id missing from the control table is ignored.
    const ControlRow* row = findControlRow(id);
    if (!row) return;
    switch (row->kind) {
    case ControlKind::Combo:
        if (notification == CBN_SELCHANGE)
            runComboCommand(panel, id, int(SendMessageW(control, CB_GETCURSEL, 0, 0)));
        return;
    case ControlKind::Checkbox:
        if (notification == BN_CLICKED)
            runCheckboxCommand(panel, id, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
        return;
    case ControlKind::Button:
        break;
    default:
        return;
    }
    // Buttons act only on a click.
    if (notification != BN_CLICKED) return;
    switch (id) {
    case kAboutButton:
        showAboutWindow();
        return;
    case kQuickStartButton:
        showVertexColoursScript();
        rebuildEditorPanel(panel);
        notifyAllFluidObjects();
        return;
    default:
        runPanelButton(panel, id);
    }
}

// The entry each list shows, as the settings stand.
void showListEntries(HWND panel) {
    // CB_SETCURSEL is sent only to lists whose shown entry differs; a selection set this way sends
    // no CBN_SELCHANGE, so it runs no combo command.
    for (const ControlRow& row : controlTable()) {
        if (row.kind != ControlKind::Combo) continue;
        const HWND list = GetDlgItem(panel, row.controlId);
        const int entry = comboSelection(row.controlId);
        if (list && SendMessageW(list, CB_GETCURSEL, 0, 0) != entry)
            SendMessageW(list, CB_SETCURSEL, WPARAM(entry), 0);
    }
}

// No class brush is set: WM_ERASEBKGND paints the background through paintPanelBackground.
void registerPanelClass(HINSTANCE instance) {
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof wndClass;
    wndClass.lpfnWndProc = editorWndProc;
    wndClass.hInstance = instance;
    wndClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wndClass.lpszClassName = kPanelClass;
    // A second registration (the class outlives a closed panel) fails harmlessly.
    if (RegisterClassExW(&wndClass)) classInstance = instance;
}

} // namespace

void openEditorPanel(HINSTANCE instance, HWND owner) {
    // A window that still exists (possibly hidden by WM_CLOSE) is shown and brought forward rather
    // than made again, and its readouts are brought up to date.
    if (state.window && IsWindow(state.window)) {
        ShowWindow(state.window, SW_SHOW);
        SetForegroundWindow(state.window);
        updateStatusTexts();
        fitReadoutLabels(state.window);
        return;
    }
    // Fonts, the class and the list-refresh hook are in place before the window exists, as layout
    // and painting use them.
    createPanelFonts();
    registerPanelClass(instance);
    setPanelListsRefresh(showListEntries);
    // WS_EX_COMPOSITED double-buffers painting of the children; the given position and size hold
    // only when no saved placement replaces them.
    const HWND panel = CreateWindowExW(WS_EX_COMPOSITED, kPanelClass, TEXT("KestrineFluid"),
                                       WS_POPUP | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW | WS_VSCROLL, 40, 50,
                                       1260, 760, owner, nullptr, instance, nullptr);
    if (!panel) return;
    state.window = panel;
    RegisterNotification(onNodeDeleted, nullptr, kNodeDeletedCode);
    setPanelIcons(panel);
    // A nonzero show command means a placement was restored; the window then counts as sized, so
    // the first layout keeps that size rather than fitting it to the content.
    int showCommand = restorePanelPlacement(panel);
    if (showCommand) state.sized = true;
    layoutPanel(panel);
    refreshEditorControls(panel);
    attachControlTooltips(panel);
    // The flag keeps a second open from starting another refresh timer; WM_DESTROY clears it.
    if (!state.refreshTimerRunning) {
        SetTimer(panel, kPanelRefreshTimer, kRefreshMs, nullptr);
        state.refreshTimerRunning = true;
    }
    updateStatusTexts();
    fitReadoutLabels(panel);
    ShowWindow(panel, showCommand ? showCommand : SW_SHOW);
    UpdateWindow(panel);
}

void closeEditorPanel() {
    // Fold states, columns and the scroll offset survive a close; only destroyEditorPanel resets
    // the offset and the tooltips.
    UnRegisterNotification(onNodeDeleted, nullptr, kNodeDeletedCode);
    // WM_DESTROY also saves the placement and stops the refresh timer.
    if (state.window && IsWindow(state.window)) DestroyWindow(state.window);
    state.window = nullptr;
    state.placed.clear();
    state.headers.clear();
    state.statusLine = nullptr;
    clearControlTextCache();
    // The next open counts as unsized unless a placement is restored.
    state.sized = false;
}

void destroyEditorPanel() {
    closeEditorPanel();
    state.scrollOffset = 0;
    state.tooltipsPending = false;
    detachControlTooltips();
    // The class holds this library's window procedure: it goes before the library can be unloaded.
    UnregisterClassW(kPanelClass, classInstance);
    // The solver is released here, so destroying the panel also ends its solver.
    releaseSolver();
}

// Closes the panel when the host interface is gone or no fluid node is left after a deletion.
void onNodeDeleted(void*, NotifyInfo*) {
    Interface* ip = GetCOREInterface();
    if (!ip || countFluidNodes(ip->GetRootNode()) == 0) closeEditorPanel();
}

LRESULT CALLBACK editorWndProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // LOWORD(lParam) is the new client width.
        onSize(panel, wParam, LOWORD(lParam));
        return 0;
    case WM_MOVE:
        if (state.sized && !state.layoutRunning)
            SetTimer(panel, kPanelPlacementTimer, kPlacementDelayMs, nullptr);
        return 0;
    case WM_GETMINMAXINFO: {
        // The smallest window is one column of the minimum pitch plus the scroll bar wide and 400
        // pixels tall, grown to an outer size by the window's own styles.
        RECT frame{0, 0, GetSystemMetrics(SM_CXVSCROLL) + kPanelColumnPitchMin, 400};
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(panel, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(panel, GWL_EXSTYLE)));
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_VSCROLL:
        onVerticalScroll(panel, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // A positive delta (the wheel turned away from the user) scrolls up; 84 pixels per notch.
        scrollTo(panel, state.scrollOffset - GET_WHEEL_DELTA_WPARAM(wParam) * 84 / 120);
        return 0;
    case WM_HSCROLL:
        // lParam names the sending trackbar; a null lParam comes from a window scroll bar and is
        // ignored.
        if (lParam) trackbarMoved(panel, reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        return 0;
    case WM_TIMER:
        onTimer(panel, wParam);
        return 0;
    case WM_CONTEXTMENU:
        showPanelContextMenu(panel, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_COMMAND:
        onCommand(panel, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_ERASEBKGND:
        paintPanelBackground(panel, reinterpret_cast<HDC>(wParam));
        // Returning 1 tells the system the background is already erased.
        return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return reinterpret_cast<LRESULT>(
            panelControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message));
    case WM_DRAWITEM:
        drawFillResetButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lParam)->code == TTN_GETDISPINFOW)
            answerTooltipText(*reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return 0;
    case WM_CLOSE:
        // Closing only hides the window: its controls and timers stay, and the next open shows it
        // at once.
        savePanelPlacement(panel);
        ShowWindow(panel, SW_HIDE);
        return 0;
    case WM_DESTROY:
        savePanelPlacement(panel);
        KillTimer(panel, kPanelRefreshTimer);
        state.refreshTimerRunning = false;
        // A null handle makes the next open create a new window.
        state.window = nullptr;
        return 0;
    default:
        return DefWindowProcW(panel, message, wParam, lParam);
    }
}
