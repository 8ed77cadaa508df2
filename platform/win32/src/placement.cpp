// Show states and placement: ShowWindow (normal, maximised on the monitor's work area, minimised),
// the minimum and maximum tracking sizes, and the workspace-coordinate placement record.
#include "metrics.h"
#include "window_system.h"

namespace kfx::win32::detail {
namespace {

LONG width(const RECT& r) {
    return r.right - r.left;
}
LONG height(const RECT& r) {
    return r.bottom - r.top;
}

// The rectangle a maximised window takes: the work area, with the sizing frame pushed outside it.
RECT maximizedRect(const Window& window) {
    // The monitor is chosen from the restored rectangle, not the current one, so a minimised
    // window maximises on the monitor nearest where it will restore.
    const RECT work = monitorNearest(window.normalRect).workArea;
    // Only the left inset is used, for all four sides: a work area of 0,0,1920,1040 with a frame
    // of 8 gives -8,-8,1928,1048.
    const LONG frame = frameInsets(window.style, window.exStyle).left;
    return RECT{work.left - frame, work.top - frame, work.right + frame, work.bottom + frame};
}

// Sends WM_SHOWWINDOW only when the visibility would change, judged by WS_VISIBLE before the move;
// an unknown handle sends nothing.
void announceShow(HWND hwnd, bool show) {
    Window* window = findWindow(hwnd);
    if (window && bool(window->style & WS_VISIBLE) != show) SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
}

// Moves and sizes to the rectangle without touching z-order or activation; extraFlags adds
// SWP_SHOWWINDOW where the window must also become visible.
void place(HWND hwnd, const RECT& rect, UINT extraFlags) {
    positionWindow(hwnd, nullptr, rect.left, rect.top, width(rect), height(rect),
                   SWP_NOZORDER | SWP_NOACTIVATE | extraFlags);
}

// Clears both WS_MAXIMIZE and WS_MINIMIZE before adding `state`, so passing 0 marks the window
// restored and the two bits are never set together here; other style bits are kept.
void setState(HWND hwnd, DWORD state) {
    if (Window* window = findWindow(hwnd))
        window->style = (window->style & ~(WS_MAXIMIZE | WS_MINIMIZE)) | state;
}

// The offset that turns screen coordinates into workspace coordinates for this window: how far the work
// area of its monitor starts inside the monitor (a taskbar along the top or the left), so that a window on
// a second monitor keeps its screen position there.
POINT workspaceOrigin(const Window& window, const RECT& screenRect) {
    // Child windows and tool windows use screen coordinates unchanged.
    if (window.parent || (window.exStyle & WS_EX_TOOLWINDOW)) return POINT{0, 0};
    const Monitor& monitor = monitorNearest(screenRect);
    // A monitor at 0,0,1920,1080 with a 40-pixel taskbar along the top has its work area start at
    // top 40, giving origin (0, 40).
    return POINT{monitor.workArea.left - monitor.area.left, monitor.workArea.top - monitor.area.top};
}

// `normal` is the restored rectangle the window returns to later; it is stored before the state
// bits change so a later restore can find it.
void showWithCommand(HWND hwnd, UINT command, const RECT& normal) {
    Window* window = findWindow(hwnd);
    if (!window) return;
    switch (command) {
    case SW_HIDE:
        announceShow(hwnd, false);
        positionWindow(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        return;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        announceShow(hwnd, true);
        window->normalRect = normal;
        setState(hwnd, WS_MINIMIZE);
        // Minimised windows go to one fixed position and size from Metrics, whatever the monitor.
        place(hwnd,
              RECT{Metrics::minimizedPosition, Metrics::minimizedPosition,
                   Metrics::minimizedPosition + Metrics::minimizedWidth,
                   Metrics::minimizedPosition + Metrics::minimizedHeight},
              SWP_SHOWWINDOW);
        return;
    case SW_SHOWMAXIMIZED:
        announceShow(hwnd, true);
        window->normalRect = normal;
        setState(hwnd, WS_MAXIMIZE);
        // The window is looked up again because the WM_SHOWWINDOW sent just before runs the window
        // procedure; the rectangle is computed only after WS_MAXIMIZE is set, from the normal
        // rectangle stored above.
        if (Window* maximized = findWindow(hwnd)) place(hwnd, maximizedRect(*maximized), SWP_SHOWWINDOW);
        return;
    // The rectangle is replaced only when leaving the maximised or minimised state; a window
    // already normal falls through and is shown where it is.
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        announceShow(hwnd, true);
        if (window->style & (WS_MAXIMIZE | WS_MINIMIZE)) {
            setState(hwnd, 0);
            place(hwnd, normal, SWP_SHOWWINDOW);
            return;
        }
        [[fallthrough]];
    // Every other command (SW_SHOW, SW_SHOWNA and the like) only makes the window visible, keeping
    // its position, size and state.
    default:
        announceShow(hwnd, true);
        positionWindow(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

// Commands that make a top-level window the foreground; the no-activate and minimise-only commands
// and SW_HIDE are absent, so they leave the foreground alone.
bool activates(int command) {
    return command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED ||
           command == SW_RESTORE || command == SW_SHOWDEFAULT || command == SW_SHOWMINIMIZED;
}

} // namespace

// Defaults are filled first and then WM_GETMINMAXINFO lets the window procedure change them; an
// unknown handle returns all zeros without sending.
MINMAXINFO queryMinMaxInfo(HWND hwnd) {
    MINMAXINFO limits{};
    Window* window = findWindow(hwnd);
    if (!window) return limits;
    const Monitor& monitor = monitorNearest(windowRectOnScreen(*window));
    const RECT insets = frameInsets(window->style, window->exStyle);
    const LONG frame = insets.left;
    const RECT work = monitor.workArea;
    // Work area plus the frame on both sides: 1920x1040 with a frame of 8 gives 1936x1056.
    limits.ptMaxSize = POINT{width(work) + 2 * frame, height(work) + 2 * frame};
    // Relative to the monitor's top-left: a taskbar 40 high along the top and a frame of 8 give
    // (-8, 32).
    limits.ptMaxPosition = POINT{work.left - monitor.area.left - frame, work.top - monitor.area.top - frame};
    limits.ptMinTrackSize = POINT{Metrics::minTrackWidth, Metrics::minTrackHeight};
    limits.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXVIRTUALSCREEN) + insets.left + insets.right,
                                  GetSystemMetrics(SM_CYVIRTUALSCREEN) + insets.top + insets.bottom};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return limits;
}

} // namespace kfx::win32::detail

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

// Returns whether the window was visible before the call, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    const BOOL wasVisible = (window->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE && !wasVisible) return FALSE;
    // While maximised or minimised, `rect` holds the maximised or minimised placement, so the
    // remembered normalRect is passed on instead.
    const RECT normal = (window->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? window->normalRect : window->rect;
    showWithCommand(hwnd, command, normal);
    // Looked up again after the messages sent while showing, before the window is used.
    window = findWindow(hwnd);
    if (window && !window->parent && activates(command) && !(window->exStyle & WS_EX_NOACTIVATE))
        windowSystem().foreground = hwnd;
    return wasVisible;
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool restored = !(window->style & (WS_MAXIMIZE | WS_MINIMIZE));
    // rcNormalPosition is in workspace coordinates: with origin (0, 40), a screen top of 100 is
    // reported as 60.
    RECT normal = restored ? window->rect : window->normalRect;
    const POINT origin = workspaceOrigin(*window, normal);
    OffsetRect(&normal, -origin.x, -origin.y);
    placement->flags = 0;
    placement->showCmd = (window->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (window->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                         : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = normal;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT normal = placement->rcNormalPosition;
    // The origin depends on the monitor, which depends on the screen rectangle being worked out; a
    // first guess uses the primary monitor's origin (the monitor nearest 0,0), then the origin of
    // the monitor nearest that guess is applied.
    const POINT primaryOrigin = workspaceOrigin(*window, RECT{0, 0, 1, 1});
    RECT guess = normal;
    OffsetRect(&guess, primaryOrigin.x, primaryOrigin.y);
    const POINT origin = workspaceOrigin(*window, guess);
    OffsetRect(&normal, origin.x, origin.y);
    const UINT command = placement->showCmd;
    if (command == SW_SHOWMAXIMIZED || command == SW_SHOWMINIMIZED || command == SW_MINIMIZE ||
        command == SW_SHOWMINNOACTIVE) {
        showWithCommand(hwnd, command, normal);
    } else {
        // Any other command restores the window to `normal`; SW_HIDE places it without showing it
        // and then hides it.
        const bool show = command != SW_HIDE;
        if (show) announceShow(hwnd, true);
        setState(hwnd, 0);
        place(hwnd, normal, show ? UINT(SWP_SHOWWINDOW) : 0u);
        if (!show) showWithCommand(hwnd, SW_HIDE, normal);
    }
    return TRUE;
}

} // extern "C"
