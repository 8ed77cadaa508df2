// The driver's user actions: each sends the messages a user's mouse or keyboard would cause, routed as
// Windows routes input, then delivers what the handlers posted.
#include "controls.h"

#include "platform/os/text.h"

#include <commctrl.h>

namespace kfx::win32::detail {
namespace {

// The deepest visible, enabled window under a screen point that does not answer HTTRANSPARENT; later
// siblings lie above earlier ones.
HWND childAt(HWND hwnd, POINT screen) {
    // Only the found window is used, to learn its child list; the target's own visibility and
    // enabled state were checked by the caller.
    const Window* window = findWindow(hwnd);
    if (!window) return nullptr;
    // The list is copied because the WM_NCHITTEST handlers called below may create or destroy
    // children, which would invalidate iterators into the live vector.
    const std::vector<HWND> children = window->children;
    // Reverse order tries the topmost sibling first, so with overlapping children the later one
    // wins the point.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Window* child = findWindow(*it);
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
        const RECT rect = windowRectOnScreen(*child);
        if (!PtInRect(&rect, screen)) continue;
        // A child answering HTTRANSPARENT is skipped, so a sibling below it, or failing that the
        // parent itself, receives the point.
        if (SendMessageW(*it, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
        // Recursion descends until no child of the current window qualifies; that window is the
        // result.
        return childAt(*it, screen);
    }
    return hwnd;
}

// Finds the topmost visible top-level window containing the point, then descends into its
// children.
HWND windowAt(POINT screen) {
    // Copied for the same reason as the child list: hit-test messages sent during the descent may
    // change the stacking order.
    const std::vector<HWND> stacking = windowSystem().stacking;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const Window* window = findWindow(*it);
        if (!window || !(window->style & WS_VISIBLE)) continue;
        const RECT rect = windowRectOnScreen(*window);
        if (!PtInRect(&rect, screen)) continue;
        // A disabled top-level window swallows the point: the result is null rather than a window
        // further down the stack.
        return (window->style & WS_DISABLED) ? nullptr : childAt(*it, screen);
    }
    return nullptr;
}

POINT toScreen(HWND hwnd, int x, int y) {
    POINT point{x, y};
    ClientToScreen(hwnd, &point);
    return point;
}

// Mouse messages reach the window with the capture, else the one under the cursor (in its client area:
// clicks on frames and captions are not modelled), after WM_SETCURSOR.
void mouse(UINT message, POINT screen, WPARAM keys) {
    moveCursor(screen);
    const HWND capture = GetCapture();
    const HWND target = capture ? capture : windowAt(screen);
    if (!target) return;
    // Under capture the hit test is skipped and the point counts as client area, so captured drags
    // keep working outside the window.
    const LRESULT hit =
        capture ? HTCLIENT : SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (!capture)
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
    // Rechecked because a WM_NCHITTEST or WM_SETCURSOR handler may have destroyed the target;
    // non-client hits stop here.
    if (hit != HTCLIENT || !IsWindow(target)) return;
    // Only button-down messages activate the window, before it sees the press.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) SetForegroundWindow(target);
    POINT client = screen;
    // Under capture the client point may be negative or beyond the client size, which is how
    // captured windows track the mouse outside.
    ScreenToClient(target, &client);
    SendMessageW(target, message, keys, MAKELPARAM(client.x, client.y));
}

// Moves there, presses and releases one mouse button (the button-up message follows the down one).
void pressButton(POINT screen, int virtualKey, UINT downMessage, WPARAM keys) {
    mouse(WM_MOUSEMOVE, screen, 0);
    // The key state is set before the down message and cleared before the up one, so handlers
    // reading the key state see the button pressed only while it is.
    setKeyDown(virtualKey, true);
    mouse(downMessage, screen, keys);
    setKeyDown(virtualKey, false);
    // WM_LBUTTONUP and WM_RBUTTONUP each follow their down message by one, so this picks the
    // matching release.
    mouse(downMessage + 1, screen, 0);
    pumpMessages();
}

HWND keyboardTarget() {
    const HWND focus = GetFocus();
    // Without a focused window, keys go to the foreground window.
    return focus ? focus : GetForegroundWindow();
}

// Only these keys yield a WM_CHAR; any other key returns 0 and sends none, so letters are entered
// with typeText.
char16_t characterOf(int virtualKey) {
    switch (virtualKey) {
    case VK_RETURN:
        return u'\r';
    case VK_TAB:
        return u'\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_BACK:
        return u'\b';
    case VK_SPACE:
        return u' ';
    default:
        return 0;
    }
}

constexpr LPARAM kKeyUpFlags = 0xC0000001; // previous state down, transition up, repeat 1

} // namespace
} // namespace kfx::win32::detail

namespace kfx::win32 {

using namespace detail;

void mouseMove(HWND window, int x, int y) {
    // The left-button flag follows the current key state, so a move during a button press reports
    // the button as held.
    mouse(WM_MOUSEMOVE, toScreen(window, x, y), GetAsyncKeyState(VK_LBUTTON) ? MK_LBUTTON : 0);
    pumpMessages();
}

void click(HWND window, int x, int y) {
    pressButton(toScreen(window, x, y), VK_LBUTTON, WM_LBUTTONDOWN, MK_LBUTTON);
}

void click(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // Clicks the middle of the client area; a 200 by 100 client is clicked at (100, 50).
    click(window, client.right / 2, client.bottom / 2);
}

void rightClick(HWND window, int x, int y) {
    pressButton(toScreen(window, x, y), VK_RBUTTON, WM_RBUTTONDOWN, MK_RBUTTON);
}

void drag(HWND window, POINT from, POINT to) {
    constexpr int steps = 4;
    const POINT start = toScreen(window, from.x, from.y);
    const POINT end = toScreen(window, to.x, to.y);
    mouse(WM_MOUSEMOVE, start, 0);
    setKeyDown(VK_LBUTTON, true);
    mouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
    // Four evenly spaced moves with integer division; from (0,0) to (10,6) they land on (2,1),
    // (5,3), (7,4) and (10,6).
    for (int step = 1; step <= steps; ++step)
        mouse(WM_MOUSEMOVE,
              POINT{start.x + (end.x - start.x) * step / steps, start.y + (end.y - start.y) * step / steps},
              MK_LBUTTON);
    setKeyDown(VK_LBUTTON, false);
    mouse(WM_LBUTTONUP, end, 0);
    // Messages posted during the drag are delivered only after the release.
    pumpMessages();
}

void wheel(HWND window, int x, int y, int delta) {
    const POINT screen = toScreen(window, x, y);
    moveCursor(screen);
    // The wheel goes to the window under the point, not to the focus or capture, and its lParam
    // stays in screen coordinates.
    if (const HWND target = windowAt(screen))
        SendMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(screen.x, screen.y));
    pumpMessages();
}

// WM_CHAR goes to the window that had the key down, as TranslateMessage posts it there.
void pressKey(int virtualKey) {
    const HWND target = keyboardTarget();
    // Marked down before WM_KEYDOWN so handlers reading the key state see it pressed; lParam 1 is
    // a repeat count of one.
    setKeyDown(virtualKey, true);
    if (target) SendMessageW(target, WM_KEYDOWN, virtualKey, 1);
    // Rechecked because the key-down handler may have destroyed the target.
    if (const char16_t character = characterOf(virtualKey); character && IsWindow(target))
        SendMessageW(target, WM_CHAR, character, 1);
    setKeyDown(virtualKey, false);
    // The release goes to whichever window holds the keyboard now, since the key-down handler may
    // have moved focus, as Tab does.
    if (const HWND now = keyboardTarget()) SendMessageW(now, WM_KEYUP, virtualKey, kKeyUpFlags);
    pumpMessages();
}

void typeText(const std::string& text) {
    // Each UTF-16 unit is its own WM_CHAR, so a character outside the basic plane arrives as two
    // surrogate messages. The target is looked up per unit, so a focus change mid-text redirects
    // the rest.
    for (char16_t unit : kfx::os::utf8ToUtf16(text))
        if (const HWND target = keyboardTarget()) SendMessageW(target, WM_CHAR, unit, 1);
    pumpMessages();
}

void contextMenuKey() {
    if (const HWND target = keyboardTarget())
        SendMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), LPARAM(-1));
    pumpMessages();
}

void dragTrackbarTo(HWND trackbar, int position) {
    trackbarUserDrag(trackbar, position);
    pumpMessages();
}

void pickComboItem(HWND combo, int index) {
    comboUserPick(combo, index);
    pumpMessages();
}

void scrollBar(HWND window, int bar, int code) {
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(window, message, MAKEWPARAM(code, 0), 0);
    // SB_ENDSCROLL is sent only if the window survived the first message.
    if (IsWindow(window)) SendMessageW(window, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    pumpMessages();
}

void dragScrollThumb(HWND window, int bar, int position) {
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    // The position is read back from the scroll info after setting it, so the messages carry the
    // track position that GetScrollInfo reports.
    setTrackPosition(window, bar, position);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(window, bar, &info);
    // The thumb drag is reported as tracking followed by the final position, each with the
    // position in the high word.
    for (const WORD code : {WORD(SB_THUMBTRACK), WORD(SB_THUMBPOSITION)})
        if (IsWindow(window)) SendMessageW(window, message, MAKEWPARAM(code, info.nTrackPos), 0);
    if (IsWindow(window)) SendMessageW(window, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    pumpMessages();
}

void resizeWindow(HWND window, int width, int height) {
    // The size change is bracketed by the enter and exit messages a frame drag sends; the exit is
    // skipped if the window was destroyed meanwhile.
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindow(window)) SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    pumpMessages();
}

void moveWindow(HWND window, int x, int y) {
    // The move is bracketed by the enter and exit messages a caption drag sends.
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindow(window)) SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    pumpMessages();
}

void closeWindow(HWND window) {
    // Sends the command the close button would, rather than destroying the window directly.
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    pumpMessages();
}

} // namespace kfx::win32
