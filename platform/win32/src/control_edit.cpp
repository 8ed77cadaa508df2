// The edit control, single- and multi-line: typing, deleting and caret keys, selection, read-only and
// length limits, EN_UPDATE / EN_CHANGE / EN_SETFOCUS / EN_KILLFOCUS / EN_MAXTEXT to the parent.
#include "bitmap_font.h"
#include "controls.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

// Applies only to what the user types; text set or replaced by the program passes it.
constexpr std::size_t kDefaultLimit = 32767;
constexpr int kMargin = 2;

// selStart is the anchor and selEnd the caret; they may be in either order and may lie past the
// text after it changes, so readers order them and clamp them to the text length.
struct EditState : ControlState {
    std::size_t selStart = 0;
    std::size_t selEnd = 0; // the caret
    std::size_t limit = kDefaultLimit;
    bool modified = false;
    int firstLine = 0; // multi-line: the top visible line
};

std::u16string& textOf(HWND hwnd) {
    return findWindow(hwnd)->text;
}
DWORD styleOf(HWND hwnd) {
    return findWindow(hwnd)->style;
}

// Splits only at "\r\n", so a lone "\n" stays inside a line; there is always at least one line:
// empty text gives one empty line and a trailing "\r\n" an empty last line.
std::vector<std::u16string_view> linesOf(const std::u16string& text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u"\r\n", start);
        lines.emplace_back(
            std::u16string_view(text).substr(start, end == std::u16string::npos ? text.npos : end - start));
        if (end == std::u16string::npos) return lines;
        start = end + 2;
    }
}

int lineHeightOf(HWND hwnd) {
    return fontMetrics(fontInfo(findWindow(hwnd)->font)).lineHeight;
}

// Windows keeps a multi-line edit's own scroll bar in step with its lines.
void updateScrollBar(HWND hwnd) {
    if (!(styleOf(hwnd) & ES_MULTILINE) || !(styleOf(hwnd) & WS_VSCROLL)) return;
    RECT client;
    GetClientRect(hwnd, &client);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // Range 0 to lines - 1 with a page of whole visible lines, at least 1: a 100-pixel client with
    // 18-pixel lines gives a page of 5.
    info.nMax = static_cast<int>(linesOf(textOf(hwnd)).size()) - 1;
    info.nPage = static_cast<UINT>(std::max(1, int(client.bottom - client.top) / lineHeightOf(hwnd)));
    info.nPos = controlState<EditState>(hwnd).firstLine;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

// Repaint and scroll bar first, then EN_UPDATE and EN_CHANGE; if the parent destroys the control
// on EN_UPDATE, EN_CHANGE is not sent.
void changed(HWND hwnd) {
    if (Window* window = findWindow(hwnd)) invalidateWindow(*window, nullptr, true);
    updateScrollBar(hwnd);
    notifyParent(hwnd, EN_UPDATE);
    if (findWindow(hwnd)) notifyParent(hwnd, EN_CHANGE);
}

void replaceSelection(HWND hwnd, std::u16string_view insert, bool byUser) {
    EditState& state = controlState<EditState>(hwnd);
    std::u16string& text = textOf(hwnd);
    // The selection ordered and clamped to the text, whichever end is the caret.
    const std::size_t from = std::min({state.selStart, state.selEnd, text.size()});
    const std::size_t to = std::min(std::max(state.selStart, state.selEnd), text.size());
    // Only user input is limited, and an insertion that would go over is refused whole, not cut:
    // with limit 5, "abcd" and a two-character paste, 4 - 0 + 2 = 6 > 5, so EN_MAXTEXT is sent and
    // nothing changes.
    if (byUser && text.size() - (to - from) + insert.size() > state.limit) {
        notifyParent(hwnd, EN_MAXTEXT);
        return;
    }
    text.replace(from, to - from, insert);
    // The caret lands after the inserted text with nothing selected.
    state.selStart = state.selEnd = from + insert.size();
    if (byUser) state.modified = true;
    changed(hwnd);
}

// ES_NUMBER rejects anything but ASCII digits; ES_UPPERCASE and ES_LOWERCASE change ASCII letters
// only, writing the new case back through c.
bool acceptsCharacter(HWND hwnd, char16_t& c) {
    const DWORD style = styleOf(hwnd);
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return false;
    if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return true;
}

void typeCharacter(HWND hwnd, char16_t c) {
    EditState& state = controlState<EditState>(hwnd);
    const DWORD style = styleOf(hwnd);
    // Select-all works even in a read-only control, so it is handled before the read-only check.
    if (c == 0x01) { // Ctrl+A
        state.selStart = 0;
        state.selEnd = textOf(hwnd).size();
        invalidateWindow(*findWindow(hwnd), nullptr, true);
        return;
    }
    if (style & ES_READONLY) return;
    if (c == u'\b') {
        // Backspace with nothing selected takes the character before the caret; at the start of
        // the text nothing happens.
        if (state.selStart == state.selEnd && state.selEnd > 0) state.selStart = state.selEnd - 1;
        if (state.selStart != state.selEnd) replaceSelection(hwnd, u"", true);
        return;
    }
    // Enter inserts a line break only in a multi-line edit; a single-line edit ignores it.
    if (c == u'\r') {
        if (style & ES_MULTILINE) replaceSelection(hwnd, u"\r\n", true);
        return;
    }
    // A tab is text only in a multi-line edit; otherwise it falls through as a control character
    // and is dropped.
    if (c == u'\t' && (style & ES_MULTILINE)) {
        replaceSelection(hwnd, u"\t", true);
        return;
    }
    if (c < 0x20 || !acceptsCharacter(hwnd, c)) return;
    replaceSelection(hwnd, std::u16string_view(&c, 1), true);
}

void pressKey(HWND hwnd, WPARAM key) {
    EditState& state = controlState<EditState>(hwnd);
    const std::size_t length = textOf(hwnd).size();
    // Caret keys move from selEnd, clamped to the text, and collapse any selection there; keys
    // other than those handled here are ignored.
    std::size_t caret = std::min(state.selEnd, length);
    switch (key) {
    case VK_LEFT:
        caret = caret > 0 ? caret - 1 : 0;
        break;
    case VK_RIGHT:
        caret = std::min(caret + 1, length);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = length;
        break;
    case VK_DELETE:
        if (styleOf(hwnd) & ES_READONLY) return;
        // Delete with nothing selected takes the character after the caret.
        if (state.selStart == state.selEnd && state.selEnd < length) state.selEnd = state.selEnd + 1;
        if (state.selStart != state.selEnd) replaceSelection(hwnd, u"", true);
        return;
    default:
        return;
    }
    state.selStart = state.selEnd = caret;
    invalidateWindow(*findWindow(hwnd), nullptr, true);
}

// Where a single line's text starts, for its alignment. A text wider than the box is scrolled as Windows
// scrolls it, whatever the alignment: to its start, and only so far on as keeps the caret in view (set
// text leaves the caret at the start, so a value shows its first digits, not its last).
int textLeft(HWND hwnd, const RECT& client, std::u16string_view text) {
    const FontInfo font = fontInfo(findWindow(hwnd)->font);
    const int width = textWidth(text, font);
    const DWORD style = styleOf(hwnd);
    if (width > client.right - client.left - 2 * kMargin) {
        const std::size_t caret = std::min(controlState<EditState>(hwnd).selEnd, text.size());
        const int caretX = client.left + kMargin + textWidth(text.substr(0, caret), font);
        // Example: in a 100-pixel box (96 usable), text 150 pixels wide with the caret 120 pixels
        // in puts the caret at 122, 24 past the right limit of 98, so the text starts at -22; with
        // the caret at 0 it starts at 2.
        return client.left + kMargin - std::max(0, caretX - (client.right - kMargin));
    }
    if (style & ES_RIGHT) return client.right - kMargin - width;
    if (style & ES_CENTER) return (client.left + client.right - width) / 2;
    return client.left + kMargin;
}

void clickAt(HWND hwnd, LPARAM lParam) {
    EditState& state = controlState<EditState>(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    const std::u16string& text = textOf(hwnd);
    const int advance = fontMetrics(fontInfo(findWindow(hwnd)->font)).advance;
    const int x = static_cast<short>(LOWORD(lParam)) - textLeft(hwnd, client, text);
    // Rounds to the nearest character boundary using the font's fixed advance: with advance 6, a
    // click 8 pixels into the text gives (8 + 3) / 6 = 1. Only a single-line edit moves its caret
    // there.
    const long index = std::clamp<long>((x + advance / 2) / advance, 0, long(text.size()));
    if (!(styleOf(hwnd) & ES_MULTILINE)) state.selStart = state.selEnd = std::size_t(index);
}

void paintSingleLine(HWND hwnd, HDC dc, const RECT& client) {
    const EditState& state = controlState<EditState>(hwnd);
    const std::u16string& text = textOf(hwnd);
    const FontInfo font = fontInfo(findWindow(hwnd)->font);
    const int advance = fontMetrics(font).advance;
    const int left = textLeft(hwnd, client, text);
    const int top = client.top + 1;
    const std::size_t from = std::min({state.selStart, state.selEnd, text.size()});
    const std::size_t to = std::min(std::max(state.selStart, state.selEnd), text.size());
    const bool focused = GetFocus() == hwnd;
    // An unfocused edit hides its selection unless ES_NOHIDESEL is set.
    const bool showSelection = from != to && (focused || (styleOf(hwnd) & ES_NOHIDESEL));
    SetBkMode(dc, TRANSPARENT);
    // The whole text is drawn first; the selection is then painted over in the highlight colour
    // and its characters drawn again on top in the highlight text colour.
    TextOutW(dc, left, top, text.c_str(), static_cast<int>(text.size()));
    if (showSelection) {
        const int lineHeight = fontMetrics(font).lineHeight;
        fillSolid(dc, RECT{left + int(from) * advance, top, left + int(to) * advance, top + lineHeight},
                  GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutW(dc, left + int(from) * advance, top, text.c_str() + from, static_cast<int>(to - from));
    }
    if (focused) {
        // The caret is a vertical line one text line high, drawn only with focus.
        const int x = left + int(std::min(state.selEnd, text.size())) * advance;
        lineSolid(dc, POINT{x, top}, POINT{x, top + fontMetrics(font).lineHeight},
                  GetSysColor(COLOR_WINDOWTEXT));
    }
}

void paintMultiLine(HWND hwnd, HDC dc, const RECT& client) {
    const EditState& state = controlState<EditState>(hwnd);
    const std::vector<std::u16string_view> lines = linesOf(textOf(hwnd));
    const int lineHeight = lineHeightOf(hwnd);
    SetBkMode(dc, TRANSPARENT);
    int y = client.top + 1;
    // Lines before firstLine are skipped; drawing stops once a line would start below the client
    // area.
    for (std::size_t i = std::size_t(std::max(0, state.firstLine)); i < lines.size() && y < client.bottom;
         ++i) {
        RECT row{client.left + kMargin, y, client.right - kMargin, client.bottom};
        const std::u16string line(lines[i]);
        // Without ES_AUTOHSCROLL lines wrap at the box's width, and y advances by the height of
        // the wrapped block.
        const UINT wrap = (styleOf(hwnd) & ES_AUTOHSCROLL) ? 0u : UINT(DT_WORDBREAK);
        // An empty line is laid out as one line of the font's height, as any other.
        y += std::max(DrawTextW(dc, line.c_str(), -1, &row, DT_NOPREFIX | DT_EXPANDTABS | wrap), lineHeight);
    }
}

void paintEdit(HWND hwnd) {
    const DWORD style = styleOf(hwnd);
    // Read-only and disabled edits take their colours as static controls do, through
    // WM_CTLCOLORSTATIC.
    const UINT colorMessage =
        (style & (ES_READONLY | WS_DISABLED)) ? UINT(WM_CTLCOLORSTATIC) : UINT(WM_CTLCOLOREDIT);
    paintControl(hwnd, colorMessage, [&](HDC dc, RECT client, HBRUSH background) {
        FillRect(dc, &client, background);
        if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        if (style & ES_MULTILINE)
            paintMultiLine(hwnd, dc, client);
        else
            paintSingleLine(hwnd, dc, client);
    });
}

void scrollLines(HWND hwnd, WPARAM request) {
    EditState& state = controlState<EditState>(hwnd);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, SB_VERT, &info);
    int line = state.firstLine;
    switch (LOWORD(request)) {
    case SB_LINEUP:
        --line;
        break;
    case SB_LINEDOWN:
        ++line;
        break;
    case SB_PAGEUP:
        line -= int(info.nPage);
        break;
    case SB_PAGEDOWN:
        line += int(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        line = info.nTrackPos;
        break;
    case SB_TOP:
        line = 0;
        break;
    case SB_BOTTOM:
        line = info.nMax;
        break;
    // Other requests, such as SB_ENDSCROLL, change nothing.
    default:
        return;
    }
    // The top line stays where a full page still fits: 10 lines (nMax 9) with a page of 4 allow
    // firstLine 0 to 6; fewer lines than a page keep it at 0.
    state.firstLine = std::clamp(line, 0, std::max(0, info.nMax - int(info.nPage) + 1));
    updateScrollBar(hwnd);
    invalidateWindow(*findWindow(hwnd), nullptr, true);
}

} // namespace

LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (message) {
    case WM_SETFOCUS:
        // Focus changes get the common handling first, then EN_SETFOCUS or EN_KILLFOCUS; both
        // return 0 whatever the common handling returned.
        commonControlMessage(hwnd, message, wParam, lParam, result);
        notifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        commonControlMessage(hwnd, message, wParam, lParam, result);
        notifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SETTEXT: {
        // Text set by the program is not limited and leaves the modified flag clear.
        EditState& state = controlState<EditState>(hwnd);
        DefWindowProcW(hwnd, message, wParam, lParam);
        // Set text puts the caret at the start. A multi-line edit only repaints; a single-line
        // edit also sends EN_UPDATE and EN_CHANGE through the usual change path.
        state.selStart = state.selEnd = 0;
        state.modified = false;
        if (styleOf(hwnd) & ES_MULTILINE) {
            invalidateWindow(*findWindow(hwnd), nullptr, true);
            updateScrollBar(hwnd);
        } else {
            changed(hwnd);
        }
        return TRUE;
    }
    default:
        break;
    }
    if (commonControlMessage(hwnd, message, wParam, lParam, result)) return result;
    EditState& state = controlState<EditState>(hwnd);
    switch (message) {
    case WM_CREATE:
        updateScrollBar(hwnd);
        return 0;
    case WM_SIZE:
        updateScrollBar(hwnd);
        return 0;
    case WM_CHAR:
        typeCharacter(hwnd, static_cast<char16_t>(wParam));
        return 0;
    case WM_KEYDOWN:
        pressKey(hwnd, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        if (findWindow(hwnd)) clickAt(hwnd, lParam);
        return 0;
    case WM_VSCROLL:
        scrollLines(hwnd, wParam);
        return 0;
    case EM_GETSEL: {
        const DWORD start = DWORD(std::min(state.selStart, state.selEnd));
        const DWORD end = DWORD(std::max(state.selStart, state.selEnd));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
        // Exact positions go through the optional DWORD pointers; the packed result holds each end
        // in 16 bits, clamped to 0xFFFF for longer text.
        return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
        const std::size_t length = textOf(hwnd).size();
        const auto clampIndex = [length](LPARAM value) {
            // A negative position means the end of the text, so (0, -1) selects everything; larger
            // positions are clamped to the length.
            return value < 0 ? length : std::min(std::size_t(value), length);
        };
        if (static_cast<int>(wParam) == -1) {
            state.selStart = state.selEnd; // -1 removes the selection and keeps the caret
        } else {
            state.selStart = clampIndex(static_cast<int>(wParam));
            state.selEnd = clampIndex(static_cast<int>(lParam));
        }
        invalidateWindow(*findWindow(hwnd), nullptr, true);
        return 0;
    }
    case EM_REPLACESEL:
        // Replacement by the program is not limited and leaves the modified flag alone, but still
        // notifies EN_UPDATE and EN_CHANGE.
        replaceSelection(hwnd, lParam ? std::u16string_view(reinterpret_cast<LPCWSTR>(lParam)) : u"", false);
        return 0;
    case EM_LIMITTEXT:
        // Zero sets the largest limit: 0xFFFFFFFF for multi-line, 0x7FFFFFFE for single-line.
        state.limit =
            wParam ? std::size_t(wParam) : ((styleOf(hwnd) & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(state.limit);
    case EM_SETREADONLY:
        if (wParam)
            findWindow(hwnd)->style |= ES_READONLY;
        else
            findWindow(hwnd)->style &= ~ES_READONLY;
        // Repainted because read-only changes the colour message used for the background.
        invalidateWindow(*findWindow(hwnd), nullptr, true);
        return TRUE;
    case EM_GETMODIFY:
        return state.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        state.modified = wParam != FALSE;
        return 0;
    case WM_PAINT:
        paintEdit(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace kfx::win32::detail
