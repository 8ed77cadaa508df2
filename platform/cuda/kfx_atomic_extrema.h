// kfxAtomicMax / kfxAtomicMin for every word type the block reductions take, in both builds.
// Floating-point words go through the integer atomics (atomicFloatExtreme).
#pragma once

#include <type_traits>

// IEEE floats of the same sign order like their bit patterns: as signed integers when the sign bit is
// clear, and in reverse as unsigned integers when it is set. A value with its sign bit clear can only
// raise a max through the signed max (a stored negative is a negative integer); one with the sign bit
// set only through the unsigned min (a stored non-negative is a smaller unsigned integer); a min mirrors
// both. Testing the sign bit rather than value >= 0 sends -0.0 down the unsigned path, where it
// correctly beats the negatives.
namespace kfxcuda {
__device__ __forceinline__ int signedBits(float value) {
    return __float_as_int(value);
}
__device__ __forceinline__ long long signedBits(double value) {
    return __double_as_longlong(value);
}
__device__ __forceinline__ float fromBits(int bits, float) {
    return __int_as_float(bits);
}
__device__ __forceinline__ double fromBits(long long bits, double) {
    return __longlong_as_double(bits);
}

template <bool Max, class F> __device__ __forceinline__ F atomicFloatExtreme(F* address, F value) {
    using Signed = decltype(signedBits(value));
    using Unsigned = std::make_unsigned_t<Signed>;
    const Signed bits = signedBits(value);
    auto* const asSigned = reinterpret_cast<Signed*>(address);
    auto* const asUnsigned = reinterpret_cast<Unsigned*>(address);
    const Signed old = bits >= 0
                           ? (Max ? atomicMax(asSigned, bits) : atomicMin(asSigned, bits))
                           : static_cast<Signed>(Max ? atomicMin(asUnsigned, static_cast<Unsigned>(bits))
                                                     : atomicMax(asUnsigned, static_cast<Unsigned>(bits)));
    return fromBits(old, value);
}
} // namespace kfxcuda

__device__ __forceinline__ float kfxAtomicMax(float* address, float value) {
    return kfxcuda::atomicFloatExtreme<true>(address, value);
}
__device__ __forceinline__ float kfxAtomicMin(float* address, float value) {
    return kfxcuda::atomicFloatExtreme<false>(address, value);
}
__device__ __forceinline__ double kfxAtomicMax(double* address, double value) {
    return kfxcuda::atomicFloatExtreme<true>(address, value);
}
__device__ __forceinline__ double kfxAtomicMin(double* address, double value) {
    return kfxcuda::atomicFloatExtreme<false>(address, value);
}

#define KFX_ATOMIC_EXTREMA(T)                                                                                \
    __device__ __forceinline__ T kfxAtomicMax(T* address, T value) {                                         \
        return atomicMax(address, value);                                                                    \
    }                                                                                                        \
    __device__ __forceinline__ T kfxAtomicMin(T* address, T value) {                                         \
        return atomicMin(address, value);                                                                    \
    }
KFX_ATOMIC_EXTREMA(int)
KFX_ATOMIC_EXTREMA(unsigned int)
KFX_ATOMIC_EXTREMA(unsigned long long)
#undef KFX_ATOMIC_EXTREMA
