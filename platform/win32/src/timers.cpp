// Timers on the stand-in's clock: SetTimer / KillTimer, WM_TIMER generated when a timer is due, and the
// driver's clock advance that fires every timer at its due time, in due order.
#include "clock.h"
#include "window_system.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

// One scheduled timer. The due field is an absolute clock time in nanoseconds, and sequence is
// drawn from a shared counter each time the timer is set or taken, so among timers due at the same
// moment the one set or fired longest ago goes first.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    std::uint64_t interval; // ns
    TIMERPROC procedure;
    std::uint64_t due;      // clock ns
    std::uint64_t sequence; // orders timers due at the same time
};

// Kept unordered; every lookup below is a linear scan keyed on window and id.
std::vector<Timer> timers;
std::uint64_t nextSequence = 0;
// Ids handed out for thread timers (null window) whose requested id does not already name a thread
// timer; the counter only climbs.
UINT_PTR nextThreadTimerId = 0x7FF0;
constexpr std::uint64_t kNanosPerMilli = 1'000'000;

// Among timers whose due time has passed, picks the smallest due time, then the smallest sequence.
// With a filter, only that window and its descendants count (IsChild walks parent links). The
// result points into the vector, so any insert or erase in it invalidates the pointer.
Timer* earliestDue(HWND filter, std::uint64_t now, const std::vector<TimerKey>& skip) {
    Timer* best = nullptr;
    for (Timer& timer : timers) {
        if (timer.due > now) continue;
        if (filter && timer.hwnd != filter && !IsChild(filter, timer.hwnd)) continue;
        if (std::find(skip.begin(), skip.end(), TimerKey{timer.hwnd, timer.id}) != skip.end()) continue;
        if (!best || timer.due < best->due || (timer.due == best->due && timer.sequence < best->sequence))
            best = &timer;
    }
    return best;
}

} // namespace

// Message time is the current clock in milliseconds, and lParam carries the timer procedure.
// Taking reschedules from now, not from the old due time: a 10 ms timer due at 100 ms but taken at
// 135 ms next falls due at 145 ms, firing once instead of once per missed interval. A peek leaves
// the timer due, so the same message is built again.
bool dueTimerMessage(MSG& message, HWND filter, bool take, const std::vector<TimerKey>& skip) {
    const std::uint64_t now = clockNanoseconds();
    Timer* timer = earliestDue(filter, now, skip);
    if (!timer) return false;
    message = MSG{timer->hwnd,
                  WM_TIMER,
                  timer->id,
                  reinterpret_cast<LPARAM>(timer->procedure),
                  static_cast<DWORD>(now / kNanosPerMilli),
                  cursorPosition()};
    if (take) {
        timer->due = now + timer->interval;
        timer->sequence = nextSequence++;
    }
    return true;
}

// Looks at every timer regardless of window, and returns false only when there are none.
bool nextTimerDue(std::uint64_t& nanoseconds) {
    if (timers.empty()) return false;
    nanoseconds = std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) {
                      return a.due < b.due;
                  })->due;
    return true;
}

void dropWindowTimers(HWND hwnd) {
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
        timers.end());
}

void clearTimers() {
    timers.clear();
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

// Without the manual clock this only pumps, and milliseconds is unused. With it, the clock steps
// to each due time in turn and pumps there, so each WM_TIMER carries its own due time and a timer
// rescheduled inside the span fires again. For example, target now+25 with a 10 ms timer due at
// now+10 pumps at +10, +20 and then +25.
void advanceClock(std::uint64_t milliseconds) {
    if (!manualClockInUse()) {
        pumpMessages();
        return;
    }
    const std::uint64_t target = detail::clockNanoseconds() + milliseconds * detail::kNanosPerMilli;
    std::uint64_t due;
    while (detail::nextTimerDue(due) && due <= target) {
        detail::moveManualClockTo(due);
        pumpMessages();
    }
    detail::moveManualClockTo(target);
    pumpMessages();
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

// Elapse is clamped to the USER_TIMER range before conversion to nanoseconds. A thread timer keeps
// its id only if a nonzero id already names a thread timer; otherwise it gets a fresh one. A
// window timer keeps the caller's id, even 0.
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (hwnd && !checkWindow(hwnd)) return 0;
    const UINT clamped = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const std::uint64_t interval = std::uint64_t(clamped) * kNanosPerMilli;
    if (!hwnd) {
        const bool known = std::any_of(timers.begin(), timers.end(),
                                       [id](const Timer& t) { return !t.hwnd && t.id == id && id != 0; });
        if (!known) id = nextThreadTimerId++;
    }
    // Setting an existing timer again replaces it and restarts its interval.
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                 timers.end());
    // First due one interval from now; a new sequence puts it behind timers already due at that
    // moment.
    timers.push_back(Timer{hwnd, id, interval, procedure, clockNanoseconds() + interval, nextSequence++});
    // A window timer set with id 0 reports 1, since a return of 0 means failure.
    return id ? id : 1;
}

// Matches window and id exactly; SetTimer keeps that pair unique, so at most one entry goes.
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    const auto found = std::find_if(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (found == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(found);
    return TRUE;
}

} // extern "C"
