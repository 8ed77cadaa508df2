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

// What one pump has already delivered and does not deliver again: paints of windows that stayed invalid
// after them, and timers.
struct PumpRecord {
    std::vector<HWND> paintedStillInvalid;
    std::vector<TimerKey> timersFired;
};

std::uint64_t dispatched = 0;

bool nextMessage(MSG& out, HWND filter, UINT first, UINT last, UINT remove, const PumpRecord& pumped) {
    for (auto it = postedQueue.begin(); it != postedQueue.end(); ++it) {
        if (!matches(*it, filter, first, last)) continue;
        out = *it;
        if (remove & PM_REMOVE) postedQueue.erase(it);
        return true;
    }
    const bool wantsPaint = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    if (wantsPaint) {
        // WM_PAINT stays until the window validates its update region.
        if (HWND hwnd = nextWindowToPaint(filter, pumped.paintedStillInvalid)) {
            out = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), cursorPosition()};
            return true;
        }
    }
    const bool wantsTimer = (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last);
    return wantsTimer && dueTimerMessage(out, filter, (remove & PM_REMOVE) != 0, pumped.timersFired);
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

// A pump ends once what was queued, and what its messages posted, is handled. A window that is still
// invalid after its WM_PAINT gets no second one in the same pump, and a timer fires at most once in it: a
// procedure that never validates, or a timer whose handler outlasts its interval (so that it is due again
// when it returns), cannot keep the pump going forever. Such a timer fires again in the next pump, as
// Windows delivers a late timer once, not once per interval missed.
void pumpMessages() {
    detail::PumpRecord pumped;
    MSG message;
    while (detail::nextMessage(message, nullptr, 0, 0, PM_REMOVE, pumped)) {
        DispatchMessageW(&message);
        if (message.message == WM_TIMER) pumped.timersFired.push_back({message.hwnd, message.wParam});
        if (message.message == WM_PAINT) {
            detail::Window* window = detail::findWindow(message.hwnd);
            if (window && window->updatePending) pumped.paintedStillInvalid.push_back(message.hwnd);
        }
    }
}

std::uint64_t dispatchedMessages() {
    return detail::dispatched;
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
    return nextMessage(*message, filter, first, last, remove, PumpRecord{}) ? TRUE : FALSE;
}

// A WM_TIMER that carries a timer procedure calls it instead of the window procedure.
LRESULT WINAPI DispatchMessageW(const MSG* message) {
    if (!message) return 0;
    ++dispatched;
    if (message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam,
                                                     GetTickCount());
        return 0;
    }
    return message->hwnd ? SendMessageW(message->hwnd, message->message, message->wParam, message->lParam)
                         : 0;
}

} // extern "C"
