// The tooltip control: its tools (one per window with TTF_IDISHWND), maximum width, delays and active
// state. Tips are not shown on screen; the driver lists the tools so tests can read their texts.
#include "controls.h"

#include "platform/os/text.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace kfx::win32::detail {
namespace {

constexpr int kDefaultInitialDelay = 500; // ms, the double-click time

// A tool is identified by its window and id together. With TTF_IDISHWND the id holds the tool's
// window handle, which is what hoverTooltip matches against.
struct Tool {
    UINT flags;
    HWND window;
    UINT_PTR id;
    RECT rect;
    std::u16string text;
    bool callback; // LPSTR_TEXTCALLBACKW: the owner supplies the text when the tip shows
};

// A maxWidth of -1 means no width has been set. The default autopop and reshow delays are 10 times
// and a fifth of the initial delay, which gives 5000 ms and 100 ms.
struct TooltipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int maxWidth = -1;
    int initial = kDefaultInitialDelay;
    int autopop = kDefaultInitialDelay * 10;
    int reshow = kDefaultInitialDelay / 5;
};

// Only hwnd and uId are compared. Flags, rect and text play no part in the match.
bool sameTool(const Tool& tool, const TTTOOLINFOW& info) {
    return tool.window == info.hwnd && tool.id == info.uId;
}

// Null info or a cbSize below the version 1 size returns FALSE. Text is copied only from a real
// string pointer; the callback marker and resource ids leave it empty. Duplicates are not checked,
// so adding the same hwnd and uId twice stores two entries.
LRESULT addTool(TooltipState& state, const TTTOOLINFOW* info) {
    if (!info || info->cbSize < TTTOOLINFOW_V1_SIZE) return FALSE;
    const bool callback = info->lpszText == LPSTR_TEXTCALLBACKW;
    std::u16string text;
    if (!callback && info->lpszText && !IS_INTRESOURCE(info->lpszText)) text = info->lpszText;
    state.tools.push_back(Tool{info->uFlags, info->hwnd, info->uId, info->rect, std::move(text), callback});
    return TRUE;
}

// A negative value restores the default. TTDT_AUTOMATIC derives all three delays from one base, so
// 300 gives initial 300, autopop 3000 and reshow 60. Unknown selectors are ignored.
void setDelay(TooltipState& state, WPARAM which, int milliseconds) {
    switch (which) {
    case TTDT_AUTOMATIC: {
        const int base = milliseconds < 0 ? kDefaultInitialDelay : milliseconds;
        state.initial = base;
        state.autopop = base * 10;
        state.reshow = base / 5;
        break;
    }
    case TTDT_INITIAL:
        state.initial = milliseconds < 0 ? kDefaultInitialDelay : milliseconds;
        break;
    case TTDT_AUTOPOP:
        state.autopop = milliseconds < 0 ? kDefaultInitialDelay * 10 : milliseconds;
        break;
    case TTDT_RESHOW:
        state.reshow = milliseconds < 0 ? kDefaultInitialDelay / 5 : milliseconds;
        break;
    default:
        break;
    }
}

} // namespace

LRESULT CALLBACK tooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (commonControlMessage(hwnd, message, wParam, lParam, result)) return result;
    TooltipState& state = controlState<TooltipState>(hwnd);
    switch (message) {
    case TTM_ADDTOOLW:
        return addTool(state, reinterpret_cast<const TTTOOLINFOW*>(lParam));
    case TTM_DELTOOLW: {
        const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        // A null info does nothing. Otherwise every matching tool is removed, including
        // duplicates.
        if (info)
            state.tools.erase(std::remove_if(state.tools.begin(), state.tools.end(),
                                             [&](const Tool& tool) { return sameTool(tool, *info); }),
                              state.tools.end());
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(state.tools.size());
    case TTM_ACTIVATE:
        state.active = wParam != FALSE;
        return 0;
    case TTM_SETMAXTIPWIDTH:
        // Returns the previous width.
        return std::exchange(state.maxWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH:
        return state.maxWidth;
    case TTM_SETDELAYTIME:
        // The delay is the low word read as a signed short, so 0xFFFF becomes -1 and restores the
        // default.
        setDelay(state, wParam, static_cast<short>(LOWORD(lParam)));
        return 0;
    case TTM_GETDELAYTIME:
        switch (wParam) {
        case TTDT_INITIAL:
            return state.initial;
        case TTDT_AUTOPOP:
            return state.autopop;
        case TTDT_RESHOW:
            return state.reshow;
        default:
            // TTDT_AUTOMATIC and unknown selectors report 0.
            return 0;
        }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

// Returns an empty list for an unknown window, or for one whose control state is not a
// TooltipState. Each tool's text is converted to UTF-8.
std::vector<TooltipTool> tooltipTools(HWND tooltip) {
    std::vector<TooltipTool> list;
    detail::Window* window = detail::findWindow(tooltip);
    if (!window) return list;
    auto* state = dynamic_cast<detail::TooltipState*>(window->control.get());
    if (!state) return list;
    for (const detail::Tool& tool : state->tools)
        list.push_back(
            TooltipTool{tool.flags, tool.window, tool.id, kfx::os::utf16ToUtf8(tool.text), tool.callback});
    return list;
}

// Uses the first TTF_IDISHWND tool whose id is the given window, and returns an empty string if
// there is none. A callback tool asks its owner window through TTN_GETDISPINFOW, then reads
// lpszText if the owner set a pointer, otherwise the zero-initialised szText buffer, which stays
// empty if nothing was written.
std::string hoverTooltip(HWND tooltip, HWND tool) {
    for (const TooltipTool& entry : tooltipTools(tooltip)) {
        if (!(entry.flags & TTF_IDISHWND) || entry.id != reinterpret_cast<UINT_PTR>(tool)) continue;
        if (!entry.textCallback) return entry.text;
        NMTTDISPINFOW info{};
        info.hdr = NMHDR{tooltip, entry.id, TTN_GETDISPINFOW};
        info.uFlags = entry.flags;
        SendMessageW(entry.window, WM_NOTIFY, entry.id, reinterpret_cast<LPARAM>(&info));
        const WCHAR* text =
            info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW ? info.lpszText : info.szText;
        return kfx::os::utf16ToUtf8(text);
    }
    return {};
}

} // namespace kfx::win32
