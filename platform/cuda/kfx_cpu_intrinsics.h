// CPU execution layer: the device math, conversion and bit intrinsics kernels use, with CUDA's results.
// Fast-math forms (__expf, __fdividef, ...) are exact here; sincosf, sincos and exp10f come from glibc.
#pragma once

#include "platform/cuda/kfx_cpu_types.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// CUDA's global min/max overloads for device code.
#define KFX_MIN_MAX(T)                                                                                       \
    __host__ __device__ __forceinline__ T min(T a, T b) {                                                    \
        return b < a ? b : a;                                                                                \
    }                                                                                                        \
    __host__ __device__ __forceinline__ T max(T a, T b) {                                                    \
        return a < b ? b : a;                                                                                \
    }
// Each integer min and max compares once with a strict less-than, so when the two values are equal
// the result is a; max returns b only when a < b.
KFX_MIN_MAX(int)
KFX_MIN_MAX(unsigned int)
KFX_MIN_MAX(long long)
KFX_MIN_MAX(unsigned long long)
#undef KFX_MIN_MAX
__host__ __device__ __forceinline__ float min(float a, float b) {
    // fminf and fmaxf return the other operand when one is NaN, so min(NaN, 2.0f) gives 2.0f,
    // which the integer forms' plain comparison would not.
    return fminf(a, b);
}
__host__ __device__ __forceinline__ float max(float a, float b) {
    return fmaxf(a, b);
}
__host__ __device__ __forceinline__ double min(double a, double b) {
    return fmin(a, b);
}
__host__ __device__ __forceinline__ double max(double a, double b) {
    return fmax(a, b);
}

// A correctly rounded square root followed by a true division, so rsqrtf(0.0f) gives +inf and a
// negative input gives NaN.
__device__ __forceinline__ float rsqrtf(float x) {
    return 1.0f / sqrtf(x);
}
__device__ __forceinline__ double rsqrt(double x) {
    return 1.0 / sqrt(x);
}
__device__ __forceinline__ float rcbrtf(float x) {
    return 1.0f / cbrtf(x);
}
__device__ __forceinline__ float norm3df(float a, float b, float c) {
    return sqrtf(a * a + b * b + c * c);
}
__device__ __forceinline__ float rnorm3df(float a, float b, float c) {
    return 1.0f / norm3df(a, b, c);
}
// NaN saturates to 0, as on the GPU.
__device__ __forceinline__ float __saturatef(float x) {
    // -0.5f takes the outer false branch and gives 0.0f, 1.5f fails the inner test and gives 1.0f,
    // and a NaN fails every comparison and lands on 0.0f.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
__device__ __forceinline__ float __fdividef(float a, float b) {
    return a / b;
}
__device__ __forceinline__ float __frcp_rn(float x) {
    return 1.0f / x;
}
__device__ __forceinline__ float __fsqrt_rn(float x) {
    return sqrtf(x);
}
__device__ __forceinline__ float __expf(float x) {
    return expf(x);
}
__device__ __forceinline__ float __logf(float x) {
    return logf(x);
}
__device__ __forceinline__ float __powf(float a, float b) {
    return powf(a, b);
}
__device__ __forceinline__ float __sinf(float x) {
    return sinf(x);
}
__device__ __forceinline__ float __cosf(float x) {
    return cosf(x);
}
__device__ __forceinline__ void __sincosf(float x, float* s, float* c) {
    sincosf(x, s, c);
}
// fmaf computes a * b + c with a single rounding, which is what the _rn suffix asks for.
__device__ __forceinline__ float __fmaf_rn(float a, float b, float c) {
    return fmaf(a, b, c);
}
__device__ __forceinline__ double __fma_rn(double a, double b, double c) {
    return fma(a, b, c);
}

// bit_cast copies the bits unchanged rather than converting the value: 1.0f becomes 1065353216
// (0x3F800000).
__device__ __forceinline__ int __float_as_int(float x) {
    return std::bit_cast<int>(x);
}
__device__ __forceinline__ float __int_as_float(int x) {
    return std::bit_cast<float>(x);
}
__device__ __forceinline__ unsigned int __float_as_uint(float x) {
    return std::bit_cast<unsigned int>(x);
}
__device__ __forceinline__ float __uint_as_float(unsigned int x) {
    return std::bit_cast<float>(x);
}
__device__ __forceinline__ long long __double_as_longlong(double x) {
    return std::bit_cast<long long>(x);
}
__device__ __forceinline__ double __longlong_as_double(long long x) {
    return std::bit_cast<double>(x);
}

// Float-to-integer conversions saturate and send NaN to 0, as the GPU's cvt instructions do (a plain C++
// cast of an out-of-range value is undefined).
namespace kfxcuda {
template <class I, class F> __device__ __forceinline__ I saturatingConvert(F rounded) {
    // Only NaN compares unequal to itself, so NaN returns 0 here, before the range tests, where
    // every comparison with it would be false.
    if (rounded != rounded) return 0;
    if (rounded <= static_cast<F>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    // For int the maximum 2147483647 converts to the float 2147483648.0f, so the >= test clamps
    // that value, which the cast could not hold; the largest float below it, 2147483520.0f, passes
    // through and converts exactly.
    if (rounded >= static_cast<F>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(rounded);
}
} // namespace kfxcuda
// nearbyintf rounds in the current rounding mode, which by default is to nearest with ties to
// even: 2.5f gives 2 and 3.5f gives 4.
__device__ __forceinline__ int __float2int_rn(float x) {
    return kfxcuda::saturatingConvert<int>(nearbyintf(x));
}
__device__ __forceinline__ int __float2int_rz(float x) {
    return kfxcuda::saturatingConvert<int>(truncf(x));
}
__device__ __forceinline__ int __float2int_rd(float x) {
    return kfxcuda::saturatingConvert<int>(floorf(x));
}
__device__ __forceinline__ int __float2int_ru(float x) {
    return kfxcuda::saturatingConvert<int>(ceilf(x));
}
// Negative inputs meet the lower bound of 0 for unsigned int, so -3.0f clamps to 0.
__device__ __forceinline__ unsigned int __float2uint_rn(float x) {
    return kfxcuda::saturatingConvert<unsigned int>(nearbyintf(x));
}
__device__ __forceinline__ long long __float2ll_rn(float x) {
    return kfxcuda::saturatingConvert<long long>(nearbyintf(x));
}
__device__ __forceinline__ int __double2int_rn(double x) {
    return kfxcuda::saturatingConvert<int>(nearbyint(x));
}
__device__ __forceinline__ float __int2float_rn(int x) {
    return static_cast<float>(x);
}

__device__ __forceinline__ int __popc(unsigned int x) {
    return std::popcount(x);
}
__device__ __forceinline__ int __popcll(unsigned long long x) {
    return std::popcount(x);
}
// The cast to unsigned makes countl_zero usable for negative inputs: any negative x gives 0, and x
// = 0 gives 32.
__device__ __forceinline__ int __clz(int x) {
    return std::countl_zero(static_cast<unsigned int>(x));
}
__device__ __forceinline__ int __clzll(long long x) {
    return std::countl_zero(static_cast<unsigned long long>(x));
}
// Position of the least significant set bit counting from 1; 0 when no bit is set.
__device__ __forceinline__ int __ffs(int x) {
    // For example, x = 12 (binary 1100) has two trailing zeros and gives 3.
    return x == 0 ? 0 : std::countr_zero(static_cast<unsigned int>(x)) + 1;
}
__device__ __forceinline__ int __ffsll(long long x) {
    return x == 0 ? 0 : std::countr_zero(static_cast<unsigned long long>(x)) + 1;
}
// The three steps swap adjacent bits, then bit pairs, then nibbles within each byte; the byte swap
// then reverses the byte order, which completes a full 32-bit reversal, so 1u becomes 0x80000000u.
__device__ __forceinline__ unsigned int __brev(unsigned int x) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(x);
}

// A plain load through the pointer; it has no separate read-only cache path.
template <class T> __device__ __forceinline__ T __ldg(const T* address) {
    return *address;
}
// A sequentially consistent fence keeps this worker's loads and stores from being reordered across
// it.
__device__ __forceinline__ void __threadfence() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
