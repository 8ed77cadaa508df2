// DefWindowProcW: what Windows does with a message the window procedure passes on.
#include "window_system.h"

#include "platform/os/text.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

namespace kfx::win32::detail {
namespace {

// Classifies a screen point in a fixed order: HTNOWHERE outside the outer rect, then HTCLIENT
// inside the client area. Next come the vertical scroll strip to the right of the client within
// its rows, then the horizontal strip below it within its columns, then the caption band. Any
// other point in the frame is HTBORDER. Because the client test runs first, a scroll strip can
// only be where the client is not.
LRESULT hitTest(const Window& window, POINT screen) {
    const RECT outer = windowRectOnScreen(window);
    if (!PtInRect(&outer, screen)) return HTNOWHERE;
    const POINT origin = clientOriginOnScreen(window);
    const RECT client = clientArea(window);
    const RECT clientOnScreen{origin.x, origin.y, origin.x + client.right - client.left,
                              origin.y + client.bottom - client.top};
    if (PtInRect(&clientOnScreen, screen)) return HTCLIENT;
    const RECT insets = frameInsets(window.style, window.exStyle);
    if ((window.style & WS_VSCROLL) && screen.x >= clientOnScreen.right && screen.y >= clientOnScreen.top &&
        screen.y < clientOnScreen.bottom)
        return HTVSCROLL;
    if ((window.style & WS_HSCROLL) && screen.y >= clientOnScreen.bottom && screen.x >= clientOnScreen.left &&
        screen.x < clientOnScreen.right)
        return HTHSCROLL;
    // The caption band starts one side-border thickness (insets.left) below the outer top and ends
    // at the full top inset. For example, with insets.left 4 and insets.top 27, rows outer.top+4
    // through outer.top+26 answer HTCAPTION.
    if ((window.style & WS_CAPTION) == WS_CAPTION && screen.y < outer.top + insets.top &&
        screen.y >= outer.top + insets.left)
        return HTCAPTION;
    return HTBORDER;
}

// Edit and list box colour requests get the window background, and every other colour request gets
// the button face. Text is always COLOR_WINDOWTEXT. The returned system brush is what
// controlColors falls back to when the parent supplies no brush.
LRESULT colorDefaults(HDC dc, UINT message) {
    const bool editLike = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const int background = editLike ? COLOR_WINDOW : COLOR_BTNFACE;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(background));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

} // namespace
} // namespace kfx::win32::detail

using namespace kfx::win32;
using namespace kfx::win32::detail;

// An unknown handle answers 0, and so does any message not listed below.
extern "C" LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = checkWindow(hwnd);
    if (!window) return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // An ordinal passed as the name via IS_INTRESOURCE is not a string, so it leaves the text
        // empty.
        if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) window->text = create->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
        // A null text pointer clears the text instead of failing.
        window->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        return TRUE;
    case WM_GETTEXT: {
        // A zero-sized or null buffer copies nothing. Otherwise copyCut fills at most wParam
        // characters and its count is the answer.
        if (wParam == 0 || !lParam) return 0;
        return static_cast<LRESULT>(kfx::os::copyCut(reinterpret_cast<LPWSTR>(lParam), wParam, window->text));
    }
    case WM_GETTEXTLENGTH:
        // The length is in UTF-16 code units and does not count a terminator.
        return static_cast<LRESULT>(window->text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Pairs BeginPaint with EndPaint and draws nothing.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // A class without a background brush answers 0, meaning nothing was erased. Otherwise the
        // whole client area is filled and 1 is returned.
        const HBRUSH brush = window->windowClass->background;
        if (!brush) return 0;
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
        return colorDefaults(reinterpret_cast<HDC>(wParam), message);
    case WM_SETREDRAW:
        window->redrawEnabled = wParam != FALSE;
        return 0;
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Only a resizable top-level window that is neither minimized nor maximized, and only when
        // the size is changing, is clamped to its min/max track sizes. For example, a requested
        // width of 150 with ptMinTrackSize.x 200 becomes 200.
        if (!window->parent && (window->style & WS_THICKFRAME) && !(pos->flags & SWP_NOSIZE) &&
            !(window->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
            const MINMAXINFO limits = queryMinMaxInfo(hwnd);
            pos->cx = std::clamp<int>(pos->cx, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
            pos->cy = std::clamp<int>(pos->cy, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        const RECT client = clientArea(*window);
        const RECT rect = window->rect;
        const WPARAM sizeType = (window->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                                : (window->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                                : SIZE_RESTORED;
        // WM_MOVE carries the client origin: the window rect's corner plus the client offset. For
        // example, rect.left 100 and client.left 8 give x 108. The kNoClient* flags suppress
        // WM_MOVE and WM_SIZE when the client did not move or resize.
        if (!(pos->flags & kNoClientMove))
            SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(rect.left + client.left, rect.top + client.top));
        if (!(pos->flags & kNoClientSize))
            SendMessageW(hwnd, WM_SIZE, sizeType,
                         MAKELPARAM(client.right - client.left, client.bottom - client.top));
        return 0;
    }
    case WM_NCHITTEST:
        return hitTest(*window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETCURSOR: {
        // The parent decides first; a parent that sets the cursor itself returns TRUE.
        if (window->parent && SendMessageW(window->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // The parent's handling may have destroyed this window, so it is looked up again. The
        // class cursor is set only over the client area and only when the class has one.
        window = findWindow(hwnd);
        if (window && static_cast<short>(LOWORD(lParam)) == HTCLIENT && window->windowClass->cursor)
            SetCursor(window->windowClass->cursor);
        return FALSE;
    }
    case WM_RBUTTONUP: {
        // The point arrives in client coordinates and WM_CONTEXTMENU needs screen coordinates. The
        // message goes to this window first, so its own procedure can handle it before the default
        // sends it up to the parent.
        POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &screen);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // A child forwards these up the parent chain; a top-level window ends the chain with 0.
        if (window->parent) return SendMessageW(window->parent, message, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of an SC_* command are masked off before matching. Unrecognised
        // commands do nothing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SETICON: {
        // Any wParam other than ICON_BIG selects the small icon slot. std::exchange stores the new
        // icon and returns the one it replaced.
        HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
        return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HICON>(lParam)));
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->bigIcon : window->smallIcon);
    default:
        return 0;
    }
}
