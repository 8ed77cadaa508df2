// The trackbar: a 32-bit range and position (TBM_SETRANGE packs both ends into 16 bits, as on Windows),
// thumb dragging, paging and keys, reported to the parent by WM_HSCROLL / WM_VSCROLL with the position in
// the 16-bit HIWORD.
#include "controls.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace kfx::win32::detail {
namespace {

// An odd width, so the thumb's centre pixel plus 5 pixels on each side makes 11.
constexpr int kThumbWidth = 11;
constexpr int kChannelInset = 8; // from each end of the control to the ends of the thumb's travel

// The line step moves on arrow keys. The page step moves on Page Up and Page Down and on clicks
// off the thumb. The tracking flag is set while the thumb is dragged, and it lightens the thumb's
// fill.
struct TrackbarState : ControlState {
    LONG min = 0;
    LONG max = 100;
    LONG pos = 0;
    LONG line = 1;
    LONG page = 20;
    bool pageSet = false; // else the page is a fifth of the range
    bool tracking = false;
};

bool vertical(HWND hwnd) {
    return (findWindow(hwnd)->style & TBS_VERT) != 0;
}

void notify(HWND hwnd, WORD code, LONG position) {
    const HWND parent = GetParent(hwnd);
    if (!parent) return;
    // MAKEWPARAM keeps only the low 16 bits of the position.
    const bool carriesPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    // Nothing is sent when there is no parent.
    SendMessageW(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, carriesPosition ? position : 0), reinterpret_cast<LPARAM>(hwnd));
}

void redraw(HWND hwnd) {
    invalidateWindow(*findWindow(hwnd), nullptr, true);
}

LONG clampPosition(const TrackbarState& state, LONG value) {
    // When min is greater than max the position is pinned to min, because std::clamp requires lo
    // <= hi.
    return state.min <= state.max ? std::clamp(value, state.min, state.max) : state.min;
}

void rangeChanged(TrackbarState& state) {
    // For example, range 0 to 100 gives a page of 20, and 0 to 3 gives 3 / 5 = 0, raised to 1.
    if (!state.pageSet) state.page = std::max<LONG>(1, (state.max - state.min) / 5);
    state.pos = clampPosition(state, state.pos);
}

// The span of the control along its axis that the thumb's centre travels.
void travel(HWND hwnd, int& from, int& to) {
    RECT client;
    GetClientRect(hwnd, &client);
    from = (vertical(hwnd) ? client.top : client.left) + kChannelInset;
    // A control 200 pixels wide travels from 8 to 192. A narrower control than twice the inset
    // collapses to a single point.
    to = std::max(from, int(vertical(hwnd) ? client.bottom : client.right) - kChannelInset);
}

int pixelOf(HWND hwnd, const TrackbarState& state) {
    int from, to;
    travel(hwnd, from, to);
    if (state.max <= state.min) return from;
    // 64-bit arithmetic keeps range times pixels from overflowing. With range 0 to 100, pos 50 and
    // travel 8 to 192, the centre is 8 + 50 * 184 / 100 = 100.
    return from + int((long long)(state.pos - state.min) * (to - from) / ((long long)state.max - state.min));
}

LONG positionAt(HWND hwnd, const TrackbarState& state, int pixel) {
    int from, to;
    travel(hwnd, from, to);
    // With zero travel, every pixel maps to min.
    if (to == from) return state.min;
    const long long span = (long long)state.max - state.min;
    // Adding half the span rounds to the nearest position. Pixel 100 gives (92 * 100 + 92) / 184 =
    // 50, and pixel 101 gives 51. Pixels outside the travel are clamped.
    return clampPosition(
        state, LONG(state.min + ((long long)(pixel - from) * span + (to - from) / 2) / (to - from)));
}

RECT thumbRect(HWND hwnd, const TrackbarState& state) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int center = pixelOf(hwnd, state);
    if (vertical(hwnd))
        return RECT{client.left + 2, center - kThumbWidth / 2, client.right - 2,
                    center + kThumbWidth / 2 + 1};
    // Two pixels are kept clear on each side across the axis.
    return RECT{center - kThumbWidth / 2, client.top + 2, center + kThumbWidth / 2 + 1, client.bottom - 2};
}

// The notification is sent even when the clamped position is unchanged, for example Home pressed
// at min.
void moveTo(HWND hwnd, LONG position, WORD code) {
    TrackbarState& state = controlState<TrackbarState>(hwnd);
    state.pos = clampPosition(state, position);
    redraw(hwnd);
    notify(hwnd, code, state.pos);
}

// Left and Up decrease the position, Right and Down increase it, and other keys are ignored.
void keyDown(HWND hwnd, WPARAM key) {
    TrackbarState& state = controlState<TrackbarState>(hwnd);
    switch (key) {
    case VK_LEFT:
    case VK_UP:
        moveTo(hwnd, state.pos - state.line, TB_LINEUP);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        moveTo(hwnd, state.pos + state.line, TB_LINEDOWN);
        break;
    case VK_PRIOR:
        moveTo(hwnd, state.pos - state.page, TB_PAGEUP);
        break;
    case VK_NEXT:
        moveTo(hwnd, state.pos + state.page, TB_PAGEDOWN);
        break;
    case VK_HOME:
        moveTo(hwnd, state.min, TB_TOP);
        break;
    case VK_END:
        moveTo(hwnd, state.max, TB_BOTTOM);
        break;
    default:
        break;
    }
}

bool isMovementKey(WPARAM key) {
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == VK_PRIOR ||
           key == VK_NEXT || key == VK_HOME || key == VK_END;
}

int axisOf(HWND hwnd, LPARAM lParam) {
    // Cast through short so a point left of or above the control comes out negative.
    return vertical(hwnd) ? static_cast<short>(HIWORD(lParam)) : static_cast<short>(LOWORD(lParam));
}

void paintTrackbar(HWND hwnd) {
    paintControl(hwnd, WM_CTLCOLORSTATIC, [&](HDC dc, RECT client, HBRUSH background) {
        const TrackbarState& state = controlState<TrackbarState>(hwnd);
        FillRect(dc, &client, background);
        int from, to;
        travel(hwnd, from, to);
        const int middle =
            vertical(hwnd) ? (client.left + client.right) / 2 : (client.top + client.bottom) / 2;
        const RECT channel = vertical(hwnd) ? RECT{middle - 2, from - 2, middle + 2, to + 2}
                                            : RECT{from - 2, middle - 2, to + 2, middle + 2};
        fillSolid(dc, channel, GetSysColor(COLOR_WINDOW));
        frameSolid(dc, channel, GetSysColor(COLOR_BTNSHADOW));
        const RECT thumb = thumbRect(hwnd, state);
        const bool disabled = (findWindow(hwnd)->style & WS_DISABLED) != 0;
        fillSolid(dc, thumb, GetSysColor(state.tracking ? COLOR_3DLIGHT : COLOR_BTNFACE));
        frameSolid(dc, thumb, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_3DDKSHADOW));
        // The focus rectangle frames the whole client area.
        if (GetFocus() == hwnd) DrawFocusRect(dc, &client);
    });
}

} // namespace

// Drives a complete drag as the mouse path does: TB_THUMBTRACK, then TB_THUMBPOSITION, then
// TB_ENDTRACK. The parent's handlers run inside each send, so findWindow is checked after each one
// and the state is looked up again rather than held across the sends.
void trackbarUserDrag(HWND hwnd, int position) {
    if (!findWindow(hwnd)) return;
    TrackbarState& state = controlState<TrackbarState>(hwnd);
    state.tracking = true;
    moveTo(hwnd, position, TB_THUMBTRACK);
    if (!findWindow(hwnd)) return;
    controlState<TrackbarState>(hwnd).tracking = false;
    notify(hwnd, TB_THUMBPOSITION, controlState<TrackbarState>(hwnd).pos);
    if (findWindow(hwnd)) notify(hwnd, TB_ENDTRACK, 0);
}

LRESULT CALLBACK trackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (commonControlMessage(hwnd, message, wParam, lParam, result)) return result;
    TrackbarState& state = controlState<TrackbarState>(hwnd);
    switch (message) {
    case TBM_GETPOS:
        return state.pos;
    case TBM_GETRANGEMIN:
        return state.min;
    case TBM_GETRANGEMAX:
        return state.max;
    case TBM_SETPOS:
        // Clamps without notifying the parent, and redraws only when wParam is set.
        state.pos = clampPosition(state, static_cast<LONG>(lParam));
        if (wParam) redraw(hwnd);
        return 0;
    case TBM_SETRANGE:
        // Each end is a signed 16-bit half of lParam; a wider range does not survive the packing.
        state.min = static_cast<SHORT>(LOWORD(lParam));
        state.max = static_cast<SHORT>(HIWORD(lParam));
        rangeChanged(state);
        if (wParam) redraw(hwnd);
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        (message == TBM_SETRANGEMIN ? state.min : state.max) = static_cast<LONG>(lParam);
        rangeChanged(state);
        if (wParam) redraw(hwnd);
        return 0;
    case TBM_SETPAGESIZE:
        // Once a page size has been set, rangeChanged stops recomputing it. Returns the previous
        // page size.
        state.pageSet = true;
        return std::exchange(state.page, static_cast<LONG>(lParam));
    case TBM_GETPAGESIZE:
        return state.page;
    case TBM_SETLINESIZE:
        return std::exchange(state.line, static_cast<LONG>(lParam));
    case TBM_GETLINESIZE:
        return state.line;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        // Focus handling inside SetFocus may have removed the window.
        if (!findWindow(hwnd)) return 0;
        const RECT thumb = thumbRect(hwnd, state);
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (PtInRect(&thumb, at)) {
            state.tracking = true;
            SetCapture(hwnd);
            redraw(hwnd);
        } else {
            // A click before the thumb's centre pages down by one page (TB_PAGEUP); a click after
            // it pages up (TB_PAGEDOWN).
            const bool before = axisOf(hwnd, lParam) < pixelOf(hwnd, state);
            moveTo(hwnd, before ? state.pos - state.page : state.pos + state.page,
                   before ? TB_PAGEUP : TB_PAGEDOWN);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state.tracking) {
            const LONG position = positionAt(hwnd, state, axisOf(hwnd, lParam));
            // During a drag, only a change of position is reported.
            if (position != state.pos) moveTo(hwnd, position, TB_THUMBTRACK);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state.tracking) {
            state.tracking = false;
            ReleaseCapture();
            redraw(hwnd);
            // TB_THUMBPOSITION is sent only after a drag. TB_ENDTRACK follows every button
            // release, once the window is confirmed to still exist.
            notify(hwnd, TB_THUMBPOSITION, state.pos);
        }
        if (findWindow(hwnd)) notify(hwnd, TB_ENDTRACK, 0);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing capture ends a drag without sending TB_THUMBPOSITION.
        state.tracking = false;
        return 0;
    case WM_KEYDOWN:
        keyDown(hwnd, wParam);
        return 0;
    case WM_KEYUP:
        // Only keys that keyDown moves on end the track.
        if (isMovementKey(wParam)) notify(hwnd, TB_ENDTRACK, 0);
        return 0;
    case WM_PAINT:
        paintTrackbar(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace kfx::win32::detail
