// The tooltip window of the panel. A control's tool points at its constant help text; nothing is copied.
// A control whose own text its box cuts, and a read-out whose text changes as it runs, ask the panel for
// their tip when it shows: the whole text, then the help text.
#include "editor/control_tooltips.h"

#include "editor/control_help.h"
#include "editor/control_table.h"
#include "object/settings/settings_record.h"
#include "platform/os/text.h"

#include <commctrl.h>

namespace {

constexpr int kMaxTipWidth = 420;
constexpr int kAutoPopMs = 32000;
constexpr int kInitialMs = 350;
// A check box's text starts after its 13-pixel glyph and a 4-pixel gap; a push button's keeps clear of its
// 3-pixel edges.
constexpr int kCheckGlyphWidth = 17;
constexpr int kButtonEdge = 3;

HWND tooltip = nullptr;

kfx::os::WideString windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    kfx::os::WideString text(std::size_t(std::max(0, length)) + 1, WCHAR(0));
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(std::size_t(std::max(0, length)));
    return text;
}

// The width a control's one-line text has to show in: the client width, less a check box's glyph or a push
// button's edges.
int textRoom(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    int room = client.right - client.left;
    WCHAR name[32] = {};
    GetClassNameW(control, name, 32);
    const DWORD type = DWORD(GetWindowLongPtrW(control, GWL_STYLE)) & BS_TYPEMASK;
    const kfx::os::WideString className = name;
    if (className == kfx::os::WideString(TEXT("Button")))
        room -= type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ? kCheckGlyphWidth : 2 * kButtonEdge;
    else if (className == kfx::os::WideString(TEXT("CustButton")))
        room -= 2 * kButtonEdge;
    return room;
}

// Whether the control shows the whole of its text, measured in its own font.
bool textFits(HWND control) {
    const kfx::os::WideString text = windowText(control);
    if (text.empty()) return true;
    const HDC dc = GetDC(control);
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return extent.right - extent.left <= textRoom(control);
}

// Read-outs: their text is written as the simulation runs, so whether it fits is known only when the tip
// shows.
bool isReadout(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    return row && row->kind == ControlKind::Label;
}

} // namespace

void detachControlTooltips() {
    if (tooltip && IsWindow(tooltip)) DestroyWindow(tooltip);
    tooltip = nullptr;
}

HWND controlTooltipWindow() {
    return tooltip && IsWindow(tooltip) ? tooltip : nullptr;
}

void attachControlTooltips(HWND panel) {
    detachControlTooltips();
    if (!panel || !simSettings().showTips) return;
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, panel, nullptr, nullptr, nullptr);
    if (!tooltip) return;
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, kAutoPopMs);
    SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, kInitialMs);
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        const WCHAR* help = controlHelpText(id);
        const bool asked = isReadout(id) || !textFits(child);
        if (!help && !asked) continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = panel;
        tool.uId = reinterpret_cast<UINT_PTR>(child);
        tool.lpszText = asked ? LPSTR_TEXTCALLBACKW : const_cast<LPWSTR>(help);
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
}

void answerTooltipText(NMTTDISPINFOW& info) {
    // The tip copies the text as it shows; it lives here until the next tip asks.
    static kfx::os::WideString shown;
    const auto control = reinterpret_cast<HWND>(info.hdr.idFrom);
    shown.clear();
    if (!textFits(control)) shown = windowText(control);
    if (const WCHAR* help = controlHelpText(GetDlgCtrlID(control))) {
        if (!shown.empty()) shown += TEXT("\r\n");
        shown += help;
    }
    info.lpszText = shown.data();
}
