// A window's own scroll bars (WS_VSCROLL / WS_HSCROLL): range, page, position and track position with
// Windows' clamping, and the bar that hides itself when there is nothing to scroll.
#include "window_system.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

// Returns null for a window that `checkWindow` rejects and for any bar other than SB_VERT or
// SB_HORZ, so SB_CTL gets null too; each caller then returns 0 or FALSE without touching any
// state.
ScrollState* barOf(HWND hwnd, int bar) {
    Window* window = checkWindow(hwnd);
    if (!window || (bar != SB_VERT && bar != SB_HORZ)) return nullptr;
    return bar == SB_VERT ? &window->vertical : &window->horizontal;
}

// The last position at which a whole page still fits: max minus (page - 1), never below min.
// Example: min 0, max 99, page 10 gives 90; page 0 counts as 1 and gives 99; a page wider than the
// range gives min.
int maxPosition(const ScrollState& state) {
    return std::max(state.min, state.max - std::max<int>(int(state.page) - 1, 0));
}

// Without SIF_DISABLENOSCROLL the bar disappears when the page covers the range, and the client area
// grows by its width (the window hears of it through WM_SIZE).
void showBarAsNeeded(HWND hwnd, int bar, const ScrollState& state, UINT mask) {
    // `findWindow` is enough here because the only caller has already passed `hwnd` through
    // `barOf`.
    Window* window = findWindow(hwnd);
    const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    // The bar is needed only for a non-empty range that the page does not cover. Example: min 0,
    // max 99, page 100 gives 100 <= 99, which is false, so the bar is not needed; page 99 keeps
    // it.
    const bool needed =
        state.max > state.min && (state.page == 0 || int(state.page) <= state.max - state.min);
    const bool wanted = needed || (mask & SIF_DISABLENOSCROLL);
    // The frame is recomputed only when the style bit actually changes.
    if (bool(window->style & flag) == wanted) return;
    window->style = wanted ? window->style | flag : window->style & ~flag;
    positionWindow(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace

// The drag position gets the same clamping as `pos`, but `pos` itself is left alone.
void setTrackPosition(HWND hwnd, int bar, int position) {
    if (ScrollState* state = barOf(hwnd, bar))
        state->trackPos = std::clamp(position, state->min, maxPosition(*state));
}

} // namespace kfx::win32::detail

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL) {
    ScrollState* state = barOf(hwnd, bar);
    if (!state || !info) return 0;
    if (info->fMask & SIF_RANGE) state->min = info->nMin, state->max = info->nMax;
    if (info->fMask & SIF_PAGE) state->page = info->nPage;
    if (info->fMask & SIF_POS) state->pos = info->nPos;
    // The page can be no larger than the number of positions. Example: 0..99 allows 100; an
    // inverted range (max < min) forces the page to 0.
    state->page = std::min<UINT>(state->page, UINT(std::max(0, state->max - state->min + 1)));
    state->pos = std::clamp(state->pos, state->min, maxPosition(*state));
    // Any set resets the drag position to the settled position.
    state->trackPos = state->pos;
    // The result is taken before the visibility change, since the WM_SIZE that `showBarAsNeeded`
    // can cause may reach code that sets this bar again.
    const int position = state->pos;
    // A position-only change cannot alter whether the bar is needed, so the style is left
    // untouched.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) showBarAsNeeded(hwnd, bar, *state, info->fMask);
    return position;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    ScrollState* state = barOf(hwnd, bar);
    if (!state || !info) return FALSE;
    if (info->fMask & SIF_RANGE) info->nMin = state->min, info->nMax = state->max;
    if (info->fMask & SIF_PAGE) info->nPage = state->page;
    if (info->fMask & SIF_POS) info->nPos = state->pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = state->trackPos;
    return TRUE;
}

// Routed through SetScrollInfo with SIF_POS alone, so clamping and the track reset apply and
// visibility is unchanged; the return value is the position before the call.
int WINAPI SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw) {
    ScrollState* state = barOf(hwnd, bar);
    if (!state) return 0;
    const int previous = state->pos;
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
    ScrollState* state = barOf(hwnd, bar);
    return state ? state->pos : 0;
}

} // extern "C"
