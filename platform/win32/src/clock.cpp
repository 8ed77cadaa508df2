// GetTickCount, QueryPerformanceCounter and Sleep over one clock that follows the OS or stands still
// (manual) until a test advances it.
#include "clock.h"

#include "kfx_win32_driver.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kfx::win32::detail {
namespace {

// Time may be read from any thread (the event log stamps its lines); only tests switch or advance it.
std::atomic<bool> manual{false};
std::atomic<std::uint64_t> manualNow{0};
// Added to the OS reading so that switching back from manual never moves the clock back.
std::atomic<std::int64_t> osOffset{0};

std::uint64_t osNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::uint64_t kNanosPerMilli = 1'000'000;
constexpr std::int64_t kPerformanceFrequency = 10'000'000; // 100 ns counts, as on current Windows

} // namespace

std::uint64_t clockNanoseconds() {
    if (manual.load()) return manualNow.load();
    return osNanoseconds() + osOffset.load();
}

void moveManualClockTo(std::uint64_t nanoseconds) {
    if (nanoseconds > manualNow.load()) manualNow.store(nanoseconds);
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

void useManualClock(bool on) {
    if (on == detail::manual.load()) return;
    if (on) {
        detail::manualNow.store(detail::clockNanoseconds());
        detail::manual.store(true);
    } else {
        detail::osOffset.store(static_cast<std::int64_t>(detail::manualNow.load() - detail::osNanoseconds()));
        detail::manual.store(false);
    }
}

bool manualClockInUse() {
    return detail::manual.load();
}

} // namespace kfx::win32

using kfx::win32::detail::clockNanoseconds;

extern "C" {

DWORD WINAPI GetTickCount() {
    return static_cast<DWORD>(clockNanoseconds() / kfx::win32::detail::kNanosPerMilli);
}

ULONGLONG WINAPI GetTickCount64() {
    return clockNanoseconds() / kfx::win32::detail::kNanosPerMilli;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(clockNanoseconds() /
                                            (1'000'000'000 / kfx::win32::detail::kPerformanceFrequency));
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = kfx::win32::detail::kPerformanceFrequency;
    return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
    using namespace kfx::win32::detail;
    if (manual.load()) {
        moveManualClockTo(manualNow.load() + std::uint64_t(milliseconds) * kNanosPerMilli);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // extern "C"
