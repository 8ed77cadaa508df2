// The static control: a text label that paints in its parent's colours and, with SS_NOTIFY, reports
// clicks; without it, the mouse passes through to the window beneath.
#include "controls.h"

namespace kfx::win32::detail {
namespace {

// SS_TYPEMASK picks one of the listed types. Any other type, SS_LEFT among them, gets the default
// of left-aligned, word-wrapped text with tabs expanded.
UINT textFormat(DWORD style) {
    UINT format = 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
        format |= DT_SINGLELINE;
        break;
    case SS_LEFTNOWORDWRAP:
        format |= DT_EXPANDTABS;
        break;
    default:
        format |= DT_WORDBREAK | DT_EXPANDTABS;
    }
    // DrawText honours DT_VCENTER only with DT_SINGLELINE, so centring the image drops word
    // breaking and forces a single line.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
    return format;
}

void paintStatic(HWND hwnd) {
    // Passing WM_CTLCOLORSTATIC to paintControl supplies the brush that the background below is
    // filled with.
    paintControl(hwnd, WM_CTLCOLORSTATIC, [&](HDC dc, RECT client, HBRUSH background) {
        const Window* window = findWindow(hwnd);
        FillRect(dc, &client, background);
        // An etched horizontal line draws only a one-pixel shadow line along the top edge and
        // never draws the text.
        if ((window->style & SS_TYPEMASK) == SS_ETCHEDHORZ) {
            lineSolid(dc, POINT{client.left, client.top}, POINT{client.right, client.top},
                      GetSysColor(COLOR_BTNSHADOW));
            return;
        }
        if (window->style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, window->text.c_str(), -1, &client, textFormat(window->style));
    });
}

} // namespace

LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (commonControlMessage(hwnd, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_NCHITTEST:
        // HTTRANSPARENT makes the hit test fall through to the window underneath, so a label
        // without SS_NOTIFY never receives mouse messages.
        return (findWindow(hwnd)->style & SS_NOTIFY) ? DefWindowProcW(hwnd, message, wParam, lParam)
                                                     : LRESULT(HTTRANSPARENT);
    case WM_LBUTTONDOWN:
        // STN_CLICKED is sent on the button press, not on its release.
        if (findWindow(hwnd)->style & SS_NOTIFY) notifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_PAINT:
        paintStatic(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace kfx::win32::detail
