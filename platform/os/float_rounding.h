// A float rounded to an integer as llrint rounds it (the current rounding mode, to nearest even unless set
// otherwise), in one instruction where the target has one: the library's llrint is a call the compiler may
// not inline, since it could set errno, and loops that round millions of values a frame (the weld keys every
// corner on three axes) spent more in those calls than in the rest of their work.
#pragma once

#include <cmath>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace kfx::os {

// As std::llrint(value); a value beyond the range of long long gives what the target's conversion gives
// (x86-64: the smallest long long, as glibc's llrintf does).
inline long long roundToLongLong(float value) {
#if defined(__x86_64__) || defined(_M_X64)
    return _mm_cvtss_si64(_mm_set_ss(value));
#else
    return std::llrint(value);
#endif
}

} // namespace kfx::os
