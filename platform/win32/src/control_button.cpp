// The button control in its push, check-box, group-box and owner-drawn forms (also the host's custom
// button): pressed state under the mouse, the automatic check toggle, BN_CLICKED to the parent after it.
#include "controls.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

// Per-button state beside the window: check holds a BST_ value and matters only for the check
// kinds, while pushed is the pressed-in look during a press, separate from the check.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
};

DWORD kind(HWND hwnd) {
    return findWindow(hwnd)->style & BS_TYPEMASK;
}

// Check kinds are the ones that answer BM_GETCHECK and BM_SETCHECK and draw a box; push, default
// push, group box and owner-drawn buttons are not among them.
bool isCheckKind(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// Repaints only when the pushed state really changes, so repeated mouse moves over a captured
// button paint nothing more.
void setPushed(HWND hwnd, bool pushed) {
    ButtonState& state = controlState<ButtonState>(hwnd);
    if (state.pushed == pushed) return;
    state.pushed = pushed;
    invalidateWindow(*findWindow(hwnd), nullptr, true);
}

// The click completes: an automatic button changes its check first, then the parent hears of it.
void completeClick(HWND hwnd) {
    ButtonState& state = controlState<ButtonState>(hwnd);
    switch (kind(hwnd)) {
    case BS_AUTOCHECKBOX:
        state.check = state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked (0) to checked (1) to indeterminate (2) and back to 0.
        state.check = (state.check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        state.check = BST_CHECKED;
        break;
    default:
        break;
    }
    // Repainted even when the check is unchanged, since the press has just ended; BN_CLICKED goes
    // last, so the parent already reads the new check.
    invalidateWindow(*findWindow(hwnd), nullptr, true);
    notifyParent(hwnd, BN_CLICKED);
}

void drawOwnerDrawn(HWND hwnd, HDC dc, const RECT& client) {
    const Window* window = findWindow(hwnd);
    const ButtonState& state = controlState<ButtonState>(hwnd);
    // The parent draws the button: the DRAWITEMSTRUCT always asks for the whole item (item 0, no
    // item data) and carries pushed, focus and disabled as ODS_SELECTED, ODS_FOCUS and
    // ODS_DISABLED.
    DRAWITEMSTRUCT item{ODT_BUTTON,
                        static_cast<UINT>(window->id),
                        0,
                        ODA_DRAWENTIRE,
                        (state.pushed ? UINT(ODS_SELECTED) : 0u) |
                            (GetFocus() == hwnd ? UINT(ODS_FOCUS) : 0u) |
                            ((window->style & WS_DISABLED) ? UINT(ODS_DISABLED) : 0u),
                        hwnd,
                        dc,
                        client,
                        0};
    if (const HWND parent = GetParent(hwnd))
        SendMessageW(parent, WM_DRAWITEM, window->id, reinterpret_cast<LPARAM>(&item));
}

// A multi-line button's text wrapped at its width, the block centred vertically as Windows centres it.
void drawWrappedCentred(HDC dc, const WCHAR* text, RECT area, UINT format) {
    RECT measured = area;
    DrawTextW(dc, text, -1, &measured, format | DT_WORDBREAK | DT_CALCRECT);
    const int height = int(measured.bottom - measured.top);
    // Example: a 40-pixel area whose wrapped text measures 18 pixels starts 11 pixels down; text
    // taller than the area is not moved up but starts at the top.
    area.top += std::max(0, (int(area.bottom - area.top) - height) / 2);
    DrawTextW(dc, text, -1, &area, format | DT_WORDBREAK);
}

void drawPush(HWND hwnd, HDC dc, RECT client) {
    const Window* window = findWindow(hwnd);
    const ButtonState& state = controlState<ButtonState>(hwnd);
    fillSolid(dc, client, GetSysColor(state.pushed ? COLOR_3DLIGHT : COLOR_BTNFACE));
    frameSolid(dc, client, GetSysColor(COLOR_3DDKSHADOW));
    if ((window->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        RECT inner = client;
        InflateRect(&inner, -1, -1);
        frameSolid(dc, inner, GetSysColor(COLOR_HIGHLIGHT));
    }
    RECT text = client;
    // While pushed, the caption shifts one pixel right and down with the lighter face, so it looks
    // pressed in.
    if (state.pushed) OffsetRect(&text, 1, 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor((window->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    if (window->style & BS_MULTILINE)
        drawWrappedCentred(dc, window->text.c_str(), text, DT_CENTER);
    else
        DrawTextW(dc, window->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == hwnd) {
        RECT focus = client;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

void drawCheck(HWND hwnd, HDC dc, RECT client, HBRUSH background) {
    const Window* window = findWindow(hwnd);
    const ButtonState& state = controlState<ButtonState>(hwnd);
    FillRect(dc, &client, background);
    constexpr int box = 13;
    // The 13-pixel box is centred vertically: in a 20-pixel client it starts 3 pixels down, the
    // odd pixel going below.
    const int top = client.top + (client.bottom - client.top - box) / 2;
    const RECT square{client.left, top, client.left + box, top + box};
    fillSolid(dc, square, GetSysColor(state.pushed ? COLOR_BTNFACE : COLOR_WINDOW));
    frameSolid(dc, square, GetSysColor(COLOR_3DDKSHADOW));
    if (state.check == BST_INDETERMINATE) {
        fillSolid(dc, RECT{square.left + 3, square.top + 3, square.right - 3, square.bottom - 3},
                  GetSysColor(COLOR_GRAYTEXT));
    } else if (state.check == BST_CHECKED) {
        const COLORREF mark = GetSysColor(COLOR_WINDOWTEXT);
        // The tick is two strokes, from (3,6) to (5,8) and on to (10,3) relative to the box, each
        // drawn twice one pixel apart to make it two pixels thick.
        for (int thick = 0; thick < 2; ++thick) {
            lineSolid(dc, POINT{square.left + 3, square.top + 6 + thick},
                      POINT{square.left + 5, square.top + 8 + thick}, mark);
            lineSolid(dc, POINT{square.left + 5, square.top + 8 + thick},
                      POINT{square.left + 10, square.top + 3 + thick}, mark);
        }
    }
    RECT text{square.right + 4, client.top, client.right, client.bottom};
    if (window->style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (window->style & BS_MULTILINE)
        drawWrappedCentred(dc, window->text.c_str(), text, 0);
    else
        DrawTextW(dc, window->text.c_str(), -1, &text, DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == hwnd) {
        RECT measured = text;
        DrawTextW(dc, window->text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
        // The focus rectangle hugs the text: measured started at text.top and its bottom is still
        // the DT_CALCRECT bottom, so measured.bottom - text.top is the text height, kept while the
        // top moves to the centred position; it is then widened one pixel each side.
        measured.top = text.top + (text.bottom - text.top - (measured.bottom - measured.top)) / 2;
        measured.bottom = measured.top + (measured.bottom - text.top);
        InflateRect(&measured, 1, 0);
        DrawFocusRect(dc, &measured);
    }
}

void drawGroup(HWND hwnd, HDC dc, RECT client, HBRUSH background) {
    const Window* window = findWindow(hwnd);
    SIZE extent{};
    GetTextExtentPoint32W(dc, window->text.c_str(), static_cast<int>(window->text.size()), &extent);
    // The frame's top runs through the middle of the caption: with text 18 pixels high it starts 9
    // pixels below the client top.
    const RECT frame{client.left, client.top + extent.cy / 2, client.right, client.bottom};
    frameSolid(dc, frame, GetSysColor(COLOR_BTNSHADOW));
    if (window->text.empty()) return;
    // The label cuts a gap 8 pixels in from the left, as wide as the text plus 4, filled with the
    // background so the frame line does not show through; the text starts 2 pixels into the gap.
    RECT label{client.left + 8, client.top, client.left + 8 + extent.cx + 4, client.top + extent.cy};
    FillRect(dc, &label, background);
    label.left += 2;
    DrawTextW(dc, window->text.c_str(), -1, &label, DT_SINGLELINE);
}

void paintButton(HWND hwnd) {
    const DWORD type = kind(hwnd);
    // Owner-drawn buttons pass 0 as the colour message; check boxes, radio buttons and group boxes
    // ask the parent through WM_CTLCOLORSTATIC, and push buttons through WM_CTLCOLORBTN.
    const UINT colorMessage = type == BS_OWNERDRAW                       ? 0u
                              : isCheckKind(type) || type == BS_GROUPBOX ? UINT(WM_CTLCOLORSTATIC)
                                                                         : UINT(WM_CTLCOLORBTN);
    paintControl(hwnd, colorMessage, [&](HDC dc, RECT client, HBRUSH background) {
        if (type == BS_OWNERDRAW)
            drawOwnerDrawn(hwnd, dc, client);
        else if (type == BS_GROUPBOX)
            drawGroup(hwnd, dc, client, background);
        else if (isCheckKind(type))
            drawCheck(hwnd, dc, client, background);
        else
            drawPush(hwnd, dc, client);
    });
}

bool inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    // Coordinates are read as signed shorts, so a captured drag left of or above the button gives
    // negative values that fall outside the client rectangle.
    return PtInRect(&client, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
}

} // namespace

LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Focus changes reach the parent only for BS_NOTIFY buttons, before the common handling; the
    // parent may destroy the button in response, so its survival is checked before going on.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        if (findWindow(hwnd)->style & BS_NOTIFY)
            notifyParent(hwnd, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        if (!findWindow(hwnd)) return 0;
    }
    if (commonControlMessage(hwnd, message, wParam, lParam, result)) return result;
    ButtonState& state = controlState<ButtonState>(hwnd);
    switch (message) {
    case WM_NCHITTEST:
        return kind(hwnd) == BS_GROUPBOX ? LRESULT(HTTRANSPARENT)
                                         : DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        // A press takes focus and captures the mouse, so the matching release arrives here even
        // when it happens outside the button.
        SetFocus(hwnd);
        SetCapture(hwnd);
        setPushed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) setPushed(hwnd, inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        // A release counts only for a press that started here; the point is tested before the
        // capture is released, and a release outside un-pushes the button without a click.
        if (GetCapture() != hwnd) return 0;
        const bool clicked = inside(hwnd, lParam);
        ReleaseCapture();
        setPushed(hwnd, false);
        if (clicked) completeClick(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        setPushed(hwnd, false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) setPushed(hwnd, true);
        return 0;
    case WM_KEYUP:
        // Space completes a click only if its key-down left the button pushed; anything that
        // un-pushed it in between cancels the click.
        if (wParam == VK_SPACE && state.pushed) {
            setPushed(hwnd, false);
            completeClick(hwnd);
        }
        return 0;
    case BM_GETCHECK:
        return isCheckKind(kind(hwnd)) ? state.check : BST_UNCHECKED;
    case BM_SETCHECK:
        if (isCheckKind(kind(hwnd)) && state.check != wParam) {
            state.check = static_cast<UINT>(wParam);
            invalidateWindow(*findWindow(hwnd), nullptr, true);
        }
        return 0;
    case BM_GETSTATE:
        // The check value in the low bits, with BST_PUSHED and BST_FOCUS added as BM_GETSTATE
        // packs them.
        return state.check | (state.pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        setPushed(hwnd, wParam != FALSE);
        return 0;
    case BM_CLICK:
        // A press and release at client point (0,0), which lies inside any non-empty client
        // rectangle, so the click completes with its check change and BN_CLICKED.
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_PAINT:
        paintButton(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace kfx::win32::detail
