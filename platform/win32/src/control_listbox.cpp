// The single-selection list box: its lines and selection, a click that selects the line under it, and the
// selection-change notification of a list created with LBS_NOTIFY.
#include "bitmap_font.h"
#include "controls.h"
#include "item_list.h"

#include <windowsx.h>

#include <algorithm>

namespace kfx::win32::detail {
namespace {

// Joins the common control state with the item list, so a single controlState<ListBoxState> lookup
// gives both the lines and the selection.
struct ListBoxState : ControlState, ItemList {};

// Floored at 1 so the click handler's division by the line height never divides by zero, even with
// a font that reports a zero height.
int lineHeight(HWND hwnd) {
    return std::max(1, fontMetrics(fontInfo(findWindow(hwnd)->font)).lineHeight);
}

void redraw(HWND hwnd) {
    invalidateWindow(*findWindow(hwnd), nullptr, true);
}

// A null text pointer inserts an empty line. The result of insertItem is returned unchanged, so
// LB_ADDSTRING and LB_INSERTSTRING answer with it, and a repaint is requested only when it is not
// LB_ERR.
LRESULT insert(HWND hwnd, ListBoxState& state, int index, LPCWSTR text) {
    const LRESULT at = state.insertItem(index, text ? std::u16string(text) : std::u16string());
    if (at != LB_ERR) redraw(hwnd);
    return at;
}

void paintListBox(HWND hwnd) {
    paintControl(hwnd, 0, [&](HDC dc, RECT client, HBRUSH) {
        const ListBoxState& state = controlState<ListBoxState>(hwnd);
        fillSolid(dc, client, GetSysColor(COLOR_WINDOW));
        frameSolid(dc, client, GetSysColor(COLOR_BTNSHADOW));
        SetBkMode(dc, TRANSPARENT);
        const int height = lineHeight(hwnd);
        for (std::size_t i = 0; i < state.items.size(); ++i) {
            RECT line{client.left + 1, client.top + 1 + int(i) * height, client.right - 1,
                      client.top + 1 + int(i + 1) * height};
            // There is no scrolling. Drawing stops at the first line whose top reaches the inner
            // bottom edge, and a line cut off by that edge is drawn clipped.
            if (line.top >= client.bottom - 1) break;
            const bool selected = int(i) == state.selection;
            if (selected) fillSolid(dc, line, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            // The text is inset only after the highlight is filled, so the highlight still covers
            // the full line width.
            line.left += 2;
            DrawTextW(dc, state.items[i].c_str(), -1, &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    });
}

} // namespace

LRESULT CALLBACK listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (commonControlMessage(hwnd, message, wParam, lParam, result)) return result;
    ListBoxState& state = controlState<ListBoxState>(hwnd);
    switch (message) {
    case LB_ADDSTRING:
        // Index -1 asks insertItem to append.
        return insert(hwnd, state, -1, reinterpret_cast<LPCWSTR>(lParam));
    case LB_INSERTSTRING:
        return insert(hwnd, state, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
    case LB_DELETESTRING: {
        const LRESULT left = state.eraseItem(wParam);
        if (left != LB_ERR) redraw(hwnd);
        return left;
    }
    case LB_RESETCONTENT:
        state.clearItems();
        redraw(hwnd);
        return LB_OKAY;
    case LB_GETCOUNT:
        return static_cast<LRESULT>(state.items.size());
    case LB_GETCURSEL:
        return state.selection;
    case LB_SETCURSEL:
        // Selecting no line (-1) is allowed and reports LB_ERR, as Windows does.
        state.selectItem(wParam);
        // Repaints even when the selection did not change.
        redraw(hwnd);
        return state.selection;
    case LB_GETTEXT:
        return state.copyItem(wParam, lParam);
    case LB_GETTEXTLEN:
        return state.itemLength(wParam);
    case WM_LBUTTONDOWN: {
        // SetFocus runs focus handling before it returns, so findWindow confirms the window still
        // exists before state is used again.
        SetFocus(hwnd);
        if (!findWindow(hwnd)) return 0;
        const int line = (GET_Y_LPARAM(lParam) - 1) / lineHeight(hwnd);
        // A click below the last line, or on the line already selected, changes nothing and sends
        // no notification.
        if (line < 0 || !state.validIndex(WPARAM(line)) || line == state.selection) return 0;
        state.selection = line;
        redraw(hwnd);
        // Only this mouse path notifies. LB_SETCURSEL changes the selection without sending
        // LBN_SELCHANGE.
        if (findWindow(hwnd)->style & LBS_NOTIFY) notifyParent(hwnd, LBN_SELCHANGE);
        return 0;
    }
    case WM_PAINT:
        paintListBox(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace kfx::win32::detail
