// The drop-down-list combo box: its items and selection, the closed height Windows gives it whatever
// height it is created with, and the notifications of a user's pick.
#include "bitmap_font.h"
#include "controls.h"
#include "item_list.h"

#include "platform/os/text.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

// Width in pixels of the drop button drawn at the right edge of the field.
constexpr int kButtonWidth = 17;

// Items and the selection come from ItemList; droppedHeight keeps the height the program asked for
// while the window stays at the closed height, and dropped only records whether the list counts as
// open, since no list is drawn.
struct ComboState : ControlState, ItemList {
    int droppedHeight = 0;
    bool dropped = false;
};

// The selection field's height: one line of the control's font and a border.
int closedHeight(HWND hwnd) {
    // Example: a font line of 18 pixels makes a 24-pixel control, whatever height it was created
    // or resized to.
    return fontMetrics(fontInfo(findWindow(hwnd)->font)).lineHeight + 6;
}

void redraw(HWND hwnd) {
    invalidateWindow(*findWindow(hwnd), nullptr, true);
}

LRESULT insert(HWND hwnd, ComboState& state, int index, LPCWSTR text) {
    const std::u16string item = text ? text : u"";
    // A negative index appends; with CBS_SORT the item instead goes before the first item whose
    // case-folded text sorts after it, so equal items keep their order: adding "b" to "a", "C"
    // lands at index 1. An explicit index is never sorted.
    if (index < 0) {
        index = static_cast<int>(state.items.size());
        if (findWindow(hwnd)->style & CBS_SORT) {
            const std::u16string key = foldCase(item);
            const auto at = std::find_if(state.items.begin(), state.items.end(),
                                         [&](const std::u16string& other) { return foldCase(other) > key; });
            index = static_cast<int>(at - state.items.begin());
        }
    }
    const LRESULT at = state.insertItem(index, item);
    if (at != CB_ERR) redraw(hwnd);
    return at;
}

void drawArrow(HDC dc, const RECT& button) {
    // Three shrinking rows, seven, five and three pixels wide, make a downward triangle centred on
    // the button.
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    const COLORREF color = GetSysColor(COLOR_BTNTEXT);
    for (int row = 0; row < 3; ++row)
        lineSolid(dc, POINT{cx - 3 + row, cy - 1 + row}, POINT{cx + 4 - row, cy - 1 + row}, color);
}

void paintCombo(HWND hwnd) {
    paintControl(hwnd, 0, [&](HDC dc, RECT client, HBRUSH) {
        const ComboState& state = controlState<ComboState>(hwnd);
        const Window* window = findWindow(hwnd);
        const bool focused = GetFocus() == hwnd;
        fillSolid(dc, client, GetSysColor(COLOR_WINDOW));
        frameSolid(dc, client, GetSysColor(COLOR_BTNSHADOW));
        const RECT button{client.right - kButtonWidth, client.top + 1, client.right - 1, client.bottom - 1};
        fillSolid(dc, button, GetSysColor(COLOR_BTNFACE));
        drawArrow(dc, button);
        RECT field{client.left + 2, client.top + 2, button.left - 1, client.bottom - 2};
        if (focused) fillSolid(dc, field, GetSysColor(COLOR_HIGHLIGHT));
        // With no selection the field is left empty.
        if (state.selection < 0) return;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor((window->style & WS_DISABLED) ? COLOR_GRAYTEXT
                                     : focused                     ? COLOR_HIGHLIGHTTEXT
                                                                   : COLOR_WINDOWTEXT));
        field.left += 2;
        DrawTextW(dc, state.items[state.selection].c_str(), -1, &field,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    });
}

// The caller validates index; each selection made here is announced with CBN_SELCHANGE.
void select(HWND hwnd, int index) {
    ComboState& state = controlState<ComboState>(hwnd);
    state.selection = index;
    redraw(hwnd);
    notifyParent(hwnd, CBN_SELCHANGE);
}

} // namespace

// Plays a user's pick in the order Windows sends it: CBN_DROPDOWN if the list was closed,
// CBN_SELCHANGE, CBN_SELENDOK, then CBN_CLOSEUP. The parent may destroy the control in any
// notification, so each step first checks it still exists; an invalid index sends nothing.
void comboUserPick(HWND hwnd, int index) {
    if (!findWindow(hwnd)) return;
    ComboState& state = controlState<ComboState>(hwnd);
    if (!state.validIndex(WPARAM(index))) return;
    if (!state.dropped) {
        state.dropped = true;
        notifyParent(hwnd, CBN_DROPDOWN);
    }
    if (!findWindow(hwnd)) return;
    select(hwnd, index);
    if (!findWindow(hwnd)) return;
    notifyParent(hwnd, CBN_SELENDOK);
    if (!findWindow(hwnd)) return;
    controlState<ComboState>(hwnd).dropped = false;
    notifyParent(hwnd, CBN_CLOSEUP);
}

LRESULT CALLBACK comboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        notifyParent(hwnd, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        if (!findWindow(hwnd)) return 0;
    }
    if (message == WM_SETTEXT) return CB_ERR; // a drop-down list shows only its items
    if (commonControlMessage(hwnd, message, wParam, lParam, result)) {
        // A new font changes the closed height: the empty position change goes through
        // WM_WINDOWPOSCHANGING, where SWP_NOSIZE keeps droppedHeight and the height is set again
        // from the new font.
        if (message == WM_SETFONT)
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return result;
    }
    ComboState& state = controlState<ComboState>(hwnd);
    switch (message) {
    case WM_NCCREATE: {
        // The height asked for is the dropped list's, and so are the scroll bars; the control itself keeps
        // the closed height and draws no scroll bar.
        Window* window = findWindow(hwnd);
        window->style &= ~(WS_VSCROLL | WS_HSCROLL);
        // Example: created 200 pixels tall with an 18-pixel font line, the control keeps 200 as
        // droppedHeight and is 24 pixels tall.
        state.droppedHeight = window->rect.bottom - window->rect.top;
        window->rect.bottom = window->rect.top + closedHeight(hwnd);
        window->normalRect = window->rect;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Only a real resize updates droppedHeight; every change, a bare move included, has its
        // height forced back to the closed height.
        if (!(pos->flags & SWP_NOSIZE)) state.droppedHeight = pos->cy;
        pos->cy = closedHeight(hwnd);
        return 0;
    }
    case WM_GETTEXT:
        // The window text is the selected item; no selection, a zero-length buffer or a null
        // buffer copy nothing.
        if (state.selection < 0 || wParam == 0 || !lParam) return 0;
        return static_cast<LRESULT>(
            kfx::os::copyCut(reinterpret_cast<LPWSTR>(lParam), wParam, state.items[state.selection]));
    case WM_GETTEXTLENGTH:
        return state.selection < 0 ? 0 : LRESULT(state.items[state.selection].size());
    case CB_ADDSTRING:
        return insert(hwnd, state, -1, reinterpret_cast<LPCWSTR>(lParam));
    case CB_INSERTSTRING:
        return insert(hwnd, state, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
    case CB_DELETESTRING: {
        const LRESULT left = state.eraseItem(wParam);
        if (left != CB_ERR) redraw(hwnd);
        return left;
    }
    case CB_RESETCONTENT:
        state.clearItems();
        redraw(hwnd);
        return CB_OKAY;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(state.items.size());
    case CB_GETCURSEL:
        return state.selection;
    case CB_SETCURSEL:
        // A selection set by the program sends no CBN_SELCHANGE, unlike a user's pick; the result
        // is the selection after the change.
        state.selectItem(wParam);
        redraw(hwnd);
        return state.selection;
    case CB_GETLBTEXT:
        return state.copyItem(wParam, lParam);
    case CB_GETLBTEXTLEN:
        return state.itemLength(wParam);
    case CB_GETDROPPEDSTATE:
        return state.dropped ? TRUE : FALSE;
    // A click toggles the open state and reports it, choosing nothing; SetFocus runs focus
    // notifications that may destroy the control, hence the check.
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        if (!findWindow(hwnd)) return 0;
        state.dropped = !state.dropped;
        notifyParent(hwnd, state.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        return 0;
    case WM_KEYDOWN:
        // Arrow keys step the selection by one within the list: from no selection (-1) both Down
        // and Up go to item 0, and at either end nothing changes and nothing is sent.
        if ((wParam == VK_DOWN || wParam == VK_UP) && !state.items.empty()) {
            const int next =
                std::clamp(state.selection + (wParam == VK_DOWN ? 1 : -1), 0, int(state.items.size()) - 1);
            if (next != state.selection) select(hwnd, next);
        }
        return 0;
    case WM_PAINT:
        paintCombo(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace kfx::win32::detail
