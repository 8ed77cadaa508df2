// The single-selection list box: its lines and selection, a click that selects the line under it, and the
// selection-change notification of a list created with LBS_NOTIFY.
#include "bitmap_font.h"
#include "controls.h"

#include <windowsx.h>

#include <algorithm>

namespace kfx::win32::detail {
namespace {

struct ListBoxState : ControlState {
    std::vector<std::u16string> items;
    int selection = LB_ERR;
};

int lineHeight(HWND hwnd) {
    return std::max(1, fontMetrics(fontInfo(findWindow(hwnd)->font)).lineHeight);
}

void redraw(HWND hwnd) {
    invalidateWindow(*findWindow(hwnd), nullptr, true);
}

bool validIndex(const ListBoxState& state, WPARAM index) {
    return index < state.items.size();
}

LRESULT insert(HWND hwnd, ListBoxState& state, int index, LPCWSTR text) {
    if (index < 0) index = static_cast<int>(state.items.size());
    if (index > int(state.items.size())) return LB_ERR;
    state.items.insert(state.items.begin() + index, text ? std::u16string(text) : std::u16string());
    if (state.selection >= index) ++state.selection;
    redraw(hwnd);
    return index;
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
            if (line.top >= client.bottom - 1) break;
            const bool selected = int(i) == state.selection;
            if (selected) fillSolid(dc, line, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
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
        return insert(hwnd, state, -1, reinterpret_cast<LPCWSTR>(lParam));
    case LB_INSERTSTRING:
        return insert(hwnd, state, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
    case LB_DELETESTRING:
        if (!validIndex(state, wParam)) return LB_ERR;
        state.items.erase(state.items.begin() + std::ptrdiff_t(wParam));
        if (state.selection == int(wParam))
            state.selection = LB_ERR;
        else if (state.selection > int(wParam))
            --state.selection;
        redraw(hwnd);
        return static_cast<LRESULT>(state.items.size());
    case LB_RESETCONTENT:
        state.items.clear();
        state.selection = LB_ERR;
        redraw(hwnd);
        return LB_OKAY;
    case LB_GETCOUNT:
        return static_cast<LRESULT>(state.items.size());
    case LB_GETCURSEL:
        return state.selection;
    case LB_SETCURSEL:
        // Selecting no line (-1) is allowed and reports LB_ERR, as Windows does.
        state.selection = validIndex(state, wParam) ? int(wParam) : LB_ERR;
        redraw(hwnd);
        return state.selection;
    case LB_GETTEXT:
        if (!validIndex(state, wParam) || !lParam) return LB_ERR;
        std::copy(state.items[wParam].begin(), state.items[wParam].end(), reinterpret_cast<LPWSTR>(lParam));
        reinterpret_cast<LPWSTR>(lParam)[state.items[wParam].size()] = u'\0';
        return static_cast<LRESULT>(state.items[wParam].size());
    case LB_GETTEXTLEN:
        return validIndex(state, wParam) ? LRESULT(state.items[wParam].size()) : LB_ERR;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        if (!findWindow(hwnd)) return 0;
        const int line = (GET_Y_LPARAM(lParam) - 1) / lineHeight(hwnd);
        if (line < 0 || !validIndex(state, WPARAM(line)) || line == state.selection) return 0;
        state.selection = line;
        redraw(hwnd);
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
