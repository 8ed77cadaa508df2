// Message delivery: synchronous sends through the window's current procedure, the posted-message queue,
// and retrieval in Windows' order (posted messages, then paints, then timers).
#include "clock.h"
#include "window_system.h"

#include <algorithm>
#include <deque>

namespace kfx::win32::detail {
namespace {

std::deque<MSG> postedQueue;

bool matches(const MSG& message, HWND filter, UINT first, UINT last) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (message.hwnd) return false;
    } else if (filter && message.hwnd != filter && !IsChild(filter, message.hwnd)) {
        return false;
    }
    return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

bool nextMessage(MSG& out, HWND filter, UINT first, UINT last, UINT remove,
                 const std::vector<HWND>& paintSkip) {
    for (auto it = postedQueue.begin(); it != postedQueue.end(); ++it) {
        if (!matches(*it, filter, first, last)) continue;
        out = *it;
        if (remove & PM_REMOVE) postedQueue.erase(it);
        return true;
    }
    const bool wantsPaint = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    if (wantsPaint) {
        // WM_PAINT stays until the window validates its update region.
        if (HWND hwnd = nextWindowToPaint(filter, paintSkip)) {
            out = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), cursorPosition()};
            return true;
        }
    }
    const bool wantsTimer = (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last);
    return wantsTimer && dueTimerMessage(out, filter, (remove & PM_REMOVE) != 0);
}

} // namespace

void dropPostedMessages(HWND hwnd) {
    postedQueue.erase(std::remove_if(postedQueue.begin(), postedQueue.end(),
                                     [hwnd](const MSG& message) { return message.hwnd == hwnd; }),
                      postedQueue.end());
}

void clearPostedQueue() {
    postedQueue.clear();
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

// A window that is still invalid after its WM_PAINT gets no second one in the same pump, so that a
// procedure which never validates cannot keep the pump going forever.
void pumpMessages() {
    std::vector<HWND> paintedStillInvalid;
    MSG message;
    while (detail::nextMessage(message, nullptr, 0, 0, PM_REMOVE, paintedStillInvalid)) {
        DispatchMessageW(&message);
        if (message.message == WM_PAINT) {
            detail::Window* window = detail::findWindow(message.hwnd);
            if (window && window->updatePending) paintedStillInvalid.push_back(message.hwnd);
        }
    }
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = checkWindow(hwnd);
    if (!window || !window->proc) return 0;
    return window->proc(hwnd, message, wParam, lParam);
}

LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !checkWindow(hwnd)) return FALSE;
    postedQueue.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), cursorPosition()});
    return TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG message, HWND filter, UINT first, UINT last, UINT remove) {
    if (!message) return FALSE;
    return nextMessage(*message, filter, first, last, remove, {}) ? TRUE : FALSE;
}

// A WM_TIMER that carries a timer procedure calls it instead of the window procedure.
LRESULT WINAPI DispatchMessageW(const MSG* message) {
    if (!message) return 0;
    if (message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam,
                                                     GetTickCount());
        return 0;
    }
    return message->hwnd ? SendMessageW(message->hwnd, message->message, message->wParam, message->lParam)
                         : 0;
}

} // extern "C"
