// The stand-in's one clock, in nanoseconds, shared by the time calls and the timers.
// Internal to the library.
#pragma once

#include <cstdint>

namespace kfx::win32::detail {

std::uint64_t clockNanoseconds();
// Moves the manual clock forward to `nanoseconds` (never back); nothing is dispatched.
void moveManualClockTo(std::uint64_t nanoseconds);

} // namespace kfx::win32::detail
