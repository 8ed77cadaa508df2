// Window geometry: the non-client frame, client and window rectangles, coordinate mapping, SetWindowPos
// with its messages, and deferred positioning.
#include "metrics.h"
#include "window_system.h"

#include <algorithm>
#include <unordered_map>

namespace kfx::win32::detail {
namespace {

struct DeferredBatch {
    std::vector<WINDOWPOS> positions;
};
// Pending batches keyed by their handle; a batch lives from BeginDeferWindowPos until
// EndDeferWindowPos or a failed DeferWindowPos.
std::unordered_map<HDWP, DeferredBatch> deferredBatches;
std::uintptr_t nextBatch = 0x30000;
// Set by failNextDeferWindowPos and consumed by the next DeferWindowPos on a known batch.
bool failNextDefer = false;

LONG width(const RECT& r) {
    return r.right - r.left;
}
LONG height(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

RECT frameInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = Metrics::sizeFrame + Metrics::paddedBorder;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = Metrics::fixedFrame;
    else if (style & WS_BORDER)
        frame = Metrics::border;
    if (exStyle & WS_EX_CLIENTEDGE) frame += Metrics::edge;
    if (exStyle & WS_EX_STATICEDGE) frame += Metrics::border;
    // Both bits of WS_CAPTION must be set; WS_BORDER or WS_DLGFRAME alone adds no caption.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? Metrics::caption : 0;
    // The caption adds only to the top inset.
    return RECT{frame, frame + caption, frame, frame};
}

RECT clientArea(const Window& window) {
    // A minimized window has an empty client area.
    if (window.style & WS_MINIMIZE) return RECT{0, 0, 0, 0};
    const RECT insets = frameInsets(window.style, window.exStyle);
    RECT area{insets.left, insets.top, width(window.rect) - insets.right,
              height(window.rect) - insets.bottom};
    if (window.style & WS_VSCROLL) area.right -= Metrics::scrollBar;
    if (window.style & WS_HSCROLL) area.bottom -= Metrics::scrollBar;
    // The clamp keeps the area from turning negative: a 10-wide window with insets of 8 on each
    // side would give right 2 against left 8, clamped to 8, a zero width.
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    return area;
}

RECT windowRectOnScreen(const Window& window) {
    // Child rectangles are relative to the parent's client origin, and top-level rectangles are
    // already in screen coordinates.
    RECT rect = window.rect;
    if (const Window* parent = window.parent ? findWindow(window.parent) : nullptr) {
        // This recurses up through every ancestor, since the parent's origin depends on its own
        // parent.
        const POINT origin = clientOriginOnScreen(*parent);
        OffsetRect(&rect, origin.x, origin.y);
    }
    return rect;
}

POINT clientOriginOnScreen(const Window& window) {
    const RECT rect = windowRectOnScreen(window);
    const RECT client = clientArea(window);
    return POINT{rect.left + client.left, rect.top + client.top};
}

bool isVisibleOnScreen(const Window& window) {
    // A window counts as visible only if it and every ancestor carry WS_VISIBLE.
    for (const Window* at = &window; at; at = at->parent ? findWindow(at->parent) : nullptr)
        if (!(at->style & WS_VISIBLE)) return false;
    return true;
}

BOOL positionWindow(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    const RECT old = window->rect;
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    // SWP_NOMOVE and SWP_NOSIZE replace the ignored arguments with the current rectangle, so
    // handlers see real values.
    if (flags & SWP_NOMOVE) pos.x = old.left, pos.y = old.top;
    if (flags & SWP_NOSIZE) pos.cx = width(old), pos.cy = height(old);
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The handler may rewrite the position, size or flags in pos, and everything after this
        // reads pos.
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        // Looked up again because the handler may have destroyed the window, leaving the old
        // pointer dangling.
        window = findWindow(hwnd);
        if (!window) return FALSE;
    }
    // Negative sizes are clamped to zero.
    const RECT next{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
    const bool moved = next.left != old.left || next.top != old.top;
    const bool sized = width(next) != width(old) || height(next) != height(old);
    const bool show = (pos.flags & SWP_SHOWWINDOW) && !(window->style & WS_VISIBLE);
    const bool hide = (pos.flags & SWP_HIDEWINDOW) && (window->style & WS_VISIBLE);
    window->rect = next;
    // The restore rectangle is only updated while the window is neither maximized nor minimized.
    if (!(window->style & (WS_MAXIMIZE | WS_MINIMIZE))) window->normalRect = next;
    if (show) window->style |= WS_VISIBLE;
    if (hide) window->style &= ~WS_VISIBLE;
    // Resizing, showing or a frame change invalidates the whole window unless SWP_NOREDRAW was
    // given.
    if ((sized || show || (pos.flags & SWP_FRAMECHANGED)) && !(pos.flags & SWP_NOREDRAW))
        invalidateWindow(*window, nullptr, true);
    // The flags are rewritten to say what actually changed, so WM_WINDOWPOSCHANGED reports
    // SWP_NOMOVE for a move to the same place.
    pos.flags = moved ? pos.flags & ~SWP_NOMOVE : pos.flags | SWP_NOMOVE;
    pos.flags = sized ? pos.flags & ~SWP_NOSIZE : pos.flags | SWP_NOSIZE;
    // The client area may change without the window, when a scroll bar comes or goes.
    const RECT client = clientArea(*window);
    const RECT lastClient = window->lastClient;
    window->lastClient = client;
    if (width(client) == width(lastClient) && height(client) == height(lastClient))
        pos.flags |= kNoClientSize;
    // The client origin counts as unmoved only if the window did not move and the client offset
    // inside it is unchanged.
    if (!moved && client.left == lastClient.left && client.top == lastClient.top) pos.flags |= kNoClientMove;
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

void failNextDeferWindowPos() {
    detail::failNextDefer = true;
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Window* window = checkWindow(hwnd);
    if (!window || !rect) return FALSE;
    const RECT area = clientArea(*window);
    *rect = RECT{0, 0, width(area), height(area)};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* window = checkWindow(hwnd);
    if (!window || !rect) return FALSE;
    *rect = windowRectOnScreen(*window);
    return TRUE;
}

// Scroll bars are not part of the adjustment, as on Windows.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    // Grows the rectangle by the same insets clientArea subtracts, turning a desired client
    // rectangle into a window rectangle.
    const RECT insets = frameInsets(style, exStyle);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return positionWindow(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    // Windows stay in place in the Z order and are not activated; repaint false adds SWP_NOREDRAW.
    return positionWindow(hwnd, nullptr, x, y, cx, cy,
                          SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

HDWP WINAPI BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HDWP batch = reinterpret_cast<HDWP>(nextBatch);
    nextBatch += 4;
    // A count of zero is accepted; the count only reserves space.
    deferredBatches[batch].positions.reserve(count);
    return batch;
}

// A failure abandons the whole batch, as Windows frees it.
HDWP WINAPI DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                           UINT flags) {
    const auto found = deferredBatches.find(batch);
    if (found == deferredBatches.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An unknown window also abandons the batch; the injected failure is cleared either way once a
    // known batch is reached.
    if (failNextDefer || !checkWindow(hwnd)) {
        if (failNextDefer) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        failNextDefer = false;
        deferredBatches.erase(found);
        return nullptr;
    }
    found->second.positions.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return batch;
}

BOOL WINAPI EndDeferWindowPos(HDWP batch) {
    const auto found = deferredBatches.find(batch);
    if (found == deferredBatches.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The positions are taken and the batch erased before any is applied, so handlers run during
    // positioning find the batch already gone.
    const std::vector<WINDOWPOS> positions = std::move(found->second.positions);
    deferredBatches.erase(found);
    // Positions apply in the order they were deferred; the result stays TRUE even if one of them
    // fails.
    for (const WINDOWPOS& pos : positions)
        positionWindow(pos.hwnd, pos.hwndInsertAfter, pos.x, pos.y, pos.cx, pos.cy, pos.flags);
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* window = checkWindow(hwnd);
    if (!window || !point) return FALSE;
    const POINT origin = clientOriginOnScreen(*window);
    // Subtracting the client origin maps screen coordinates into the window's client coordinates.
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* window = checkWindow(hwnd);
    if (!window || !point) return FALSE;
    const POINT origin = clientOriginOnScreen(*window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

// Returns the horizontal shift in the low word and the vertical one in the high word.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT fromOrigin{0, 0}, toOrigin{0, 0};
    // A null window stands for the screen, with origin (0, 0).
    if (from) {
        Window* window = checkWindow(from);
        if (!window) return 0;
        fromOrigin = clientOriginOnScreen(*window);
    }
    if (to) {
        Window* window = checkWindow(to);
        if (!window) return 0;
        toOrigin = clientOriginOnScreen(*window);
    }
    const LONG dx = fromOrigin.x - toOrigin.x;
    // With a source origin of (100, 50) and a target origin of (40, 20), every point shifts by
    // (60, 30).
    const LONG dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The error is cleared because a zero result can also mean no shift, so callers check the last
    // error to tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(dx, dy);
}

} // extern "C"
