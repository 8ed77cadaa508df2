// Invalidation and the paint cycle: update regions, WM_PAINT / WM_ERASEBKGND through BeginPaint, window
// device contexts, redraw switching, and the per-window paint record that snapshots are made from.
#include "window_system.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

// Walks the window and its ancestors; any one with redraw disabled blocks painting. The walk ends
// at a parent handle that no longer resolves.
bool redrawAllowed(const Window& window) {
    for (const Window* at = &window; at; at = at->parent ? findWindow(at->parent) : nullptr)
        if (!at->redrawEnabled) return false;
    return true;
}

// The client area in client coordinates, with its origin at (0, 0).
RECT clientBox(const Window& window) {
    const RECT area = clientArea(window);
    return RECT{0, 0, area.right - area.left, area.bottom - area.top};
}

// Depth-first with parents before children. An invisible window returns before its children are
// visited, so it hides its whole subtree.
HWND findPaintable(HWND hwnd, HWND filter, const std::vector<HWND>& skip) {
    Window* window = findWindow(hwnd);
    if (!window || !(window->style & WS_VISIBLE)) return nullptr;
    // A null filter accepts every window, otherwise only the filter window and its descendants;
    // the search still descends through windows that are not wanted.
    const bool wanted = !filter || filter == hwnd || IsChild(filter, hwnd);
    if (wanted && window->updatePending && redrawAllowed(*window) &&
        std::find(skip.begin(), skip.end(), hwnd) == skip.end())
        return hwnd;
    for (HWND child : window->children)
        if (HWND found = findPaintable(child, filter, skip)) return found;
    return nullptr;
}

// Only the top window gets the rectangle, because it is in that window's coordinates; children are
// invalidated whole.
void invalidateTree(HWND hwnd, const RECT* rect, bool erase, bool children) {
    Window* window = findWindow(hwnd);
    if (!window) return;
    invalidateWindow(*window, rect, erase);
    if (!children) return;
    for (HWND child : window->children)
        invalidateTree(child, nullptr, erase, true);
}

void updateTree(HWND hwnd, bool children) {
    UpdateWindow(hwnd);
    Window* window = findWindow(hwnd);
    if (!window || !children) return;
    // Copied because painting a child may add or remove children from this list.
    const std::vector<HWND> list = window->children;
    for (HWND child : list)
        updateTree(child, true);
}

} // namespace

// Clips to the client box, ignores empty results, and grows the pending rect to the bounding
// union. For example, {0,0,10,10} plus {20,20,30,30} gives {0,0,30,30}. The erase flag stays set
// until BeginPaint.
void invalidateWindow(Window& window, const RECT* clientRect, bool erase) {
    if (!redrawAllowed(window)) return;
    const RECT box = clientBox(window);
    RECT area = box;
    if (clientRect && !IntersectRect(&area, clientRect, &box)) return;
    if (IsRectEmpty(&area)) return;
    if (window.updatePending)
        UnionRect(&window.updateRect, &window.updateRect, &area);
    else
        window.updateRect = area;
    window.updatePending = true;
    window.erasePending = window.erasePending || erase;
}

HWND nextWindowToPaint(HWND filter, const std::vector<HWND>& skip) {
    // Top-level order decides which window paints first.
    for (HWND top : windowSystem().topLevel)
        if (HWND found = findPaintable(top, filter, skip)) return found;
    return nullptr;
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

const std::vector<DrawOp>& paintRecord(HWND hwnd) {
    // Unknown handles get a reference to this shared empty record.
    static const std::vector<DrawOp> none;
    detail::Window* window = detail::findWindow(hwnd);
    return window ? window->paintRecord : none;
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

// A null window invalidates every window, as on Windows.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        // A null window invalidates every window in full, always with erase, whatever rect and
        // erase say.
        for (auto& [handle, window] : windowSystem().windows)
            invalidateWindow(*window, nullptr, true);
        return TRUE;
    }
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    invalidateWindow(*window, rect, erase != FALSE);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
    // A null window is accepted and does nothing.
    if (!hwnd) return TRUE;
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    const bool children = (flags & RDW_ALLCHILDREN) != 0;
    // Invalidation runs before RDW_VALIDATE, so with both flags set the top window ends up valid;
    // validation does not reach children.
    if (flags & RDW_INVALIDATE) invalidateTree(hwnd, rect, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_VALIDATE) {
        window->updatePending = false;
        window->erasePending = false;
    }
    if (flags & RDW_UPDATENOW) updateTree(hwnd, children);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    // Sent directly, bypassing the queue; if the procedure never calls BeginPaint, the update
    // stays pending.
    if (window->updatePending && isVisibleOnScreen(*window) && redrawAllowed(*window))
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

// A paint that covers the whole client area starts the window's paint record afresh; a partial one draws
// over what is recorded.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    Window* window = checkWindow(hwnd);
    if (!window || !paint) return nullptr;
    const RECT box = clientBox(*window);
    // With no pending update, the paint rectangle is empty.
    const RECT area = window->updatePending ? window->updateRect : RECT{0, 0, 0, 0};
    // For example, a 200×100 client whose update rect is {0,0,200,100} clears its record.
    if (EqualRect(&area, &box)) window->paintRecord.clear();
    const bool erase = window->erasePending;
    // Cleared before WM_ERASEBKGND is sent, so an invalidation made by that handler or during
    // painting stays pending for a later WM_PAINT.
    window->updatePending = false;
    window->erasePending = false;
    *paint = PAINTSTRUCT{};
    paint->hdc = openDeviceContext(hwnd, area, true);
    paint->rcPaint = area;
    if (erase)
        paint->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint) closeDeviceContext(paint->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    // A null window still gets a context, opened with no window and an empty rectangle.
    if (!hwnd) return openDeviceContext(nullptr, RECT{}, false);
    Window* window = checkWindow(hwnd);
    return window ? openDeviceContext(hwnd, clientBox(*window), false) : nullptr;
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    // An unknown context returns 0 and is not closed.
    if (!findDeviceContext(dc)) return 0;
    closeDeviceContext(dc);
    return 1;
}

} // extern "C"
