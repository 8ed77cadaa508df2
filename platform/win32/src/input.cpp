// Keyboard focus, mouse capture, the cursor shape and position, and the asynchronous key state.
#include "window_system.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <utility>

namespace kfx::win32::detail {
namespace {

// One down flag per virtual-key code 0 to 255; each is atomic, so setKeyDown and GetAsyncKeyState
// may run on different threads. resetInputState clears them all.
std::array<std::atomic<bool>, 256> keyDown{};
// The screen position that GetCursorPos reports and that PostMessageW stamps on messages through
// cursorPosition; only moveCursor changes it.
POINT cursor{0, 0};
// Null until the first SetCursor call, and null again after resetInputState.
HCURSOR currentCursor = nullptr;

// One shared handle per system cursor, as LoadCursorW(NULL, IDC_*) returns on Windows.
HCURSOR systemCursor(WORD id) {
    // Each distinct id gets one object, allocated on first request and kept for the program's
    // lifetime, so repeated loads of the same id return the same handle, which is that object's
    // address.
    static std::map<WORD, std::unique_ptr<HICON__>> cursors;
    auto& slot = cursors[id];
    if (!slot) slot = std::make_unique<HICON__>();
    return slot.get();
}

} // namespace

POINT cursorPosition() {
    return cursor;
}

void moveCursor(POINT screen) {
    cursor = screen;
}

// Clears key states, focus, capture, foreground and cursor shape; the cursor position and the
// loaded system cursors are kept.
void resetInputState() {
    for (auto& key : keyDown)
        key.store(false);
    WindowSystem& system = windowSystem();
    // These are cleared directly, so no WM_KILLFOCUS or WM_CAPTURECHANGED is sent.
    system.focus = system.capture = system.foreground = nullptr;
    currentCursor = nullptr;
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

void setKeyDown(int virtualKey, bool down) {
    // Codes outside 0 to 255 are ignored without error.
    if (virtualKey >= 0 && virtualKey < int(detail::keyDown.size())) detail::keyDown[virtualKey].store(down);
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= int(keyDown.size())) return 0;
    // Only the high bit (key down now) is ever set; the low bit is always 0.
    return keyDown[virtualKey].load() ? SHORT(0x8000) : SHORT(0);
}

HWND WINAPI SetFocus(HWND hwnd) {
    WindowSystem& system = windowSystem();
    // A null handle removes focus; a non-null handle that checkWindow rejects fails with null and
    // sends nothing.
    if (hwnd && !checkWindow(hwnd)) return nullptr;
    const HWND previous = system.focus;
    // Focusing the window that already has focus sends no messages.
    if (previous == hwnd) return previous;
    // The old window hears WM_KILLFOCUS, with the new window in wParam, before focus moves.
    // findWindow skips a window that no longer exists.
    if (previous && findWindow(previous))
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // If the WM_KILLFOCUS handler destroyed the new window, focus stays with the old one.
    if (hwnd && !findWindow(hwnd)) return previous;
    system.focus = hwnd;
    if (hwnd) {
        // Foreground follows focus to the top-level ancestor of the focused window.
        system.foreground = GetAncestor(hwnd, GA_ROOT);
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND WINAPI GetFocus() {
    return windowSystem().focus;
}

HWND WINAPI SetCapture(HWND hwnd) {
    WindowSystem& system = windowSystem();
    if (!checkWindow(hwnd)) return nullptr;
    const HWND previous = system.capture;
    // Capture is stored before the old window is notified, so GetCapture inside its
    // WM_CAPTURECHANGED handler already returns the new window.
    system.capture = hwnd;
    // Taking capture again for the window that already has it sends nothing.
    if (previous && previous != hwnd && findWindow(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL WINAPI ReleaseCapture() {
    WindowSystem& system = windowSystem();
    const HWND previous = system.capture;
    // Cleared first, so GetCapture returns null inside the handler; TRUE is returned even when
    // nothing had capture.
    system.capture = nullptr;
    if (previous && findWindow(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() {
    return windowSystem().capture;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = cursor;
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR shape) {
    // Returns the previous shape; null is accepted and stored.
    return std::exchange(currentCursor, shape);
}

HCURSOR WINAPI GetCursor() {
    return currentCursor;
}

// Only the system cursors exist here; a module's own cursor resources are not modelled.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    // Only system cursors load: a non-null instance, or a name that is a string rather than an
    // integer id, fails.
    if (instance || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The integer id carried in the name pointer selects the shared handle.
    return systemCursor(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
}

} // extern "C"
