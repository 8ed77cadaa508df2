// CPU execution layer: CUDA's atomic functions, with the overload set sm_86 has, over std::atomic_ref.
// Relaxed ordering like the GPU's; a launch ends with a barrier, so the host sees every update after it.
#pragma once

#include "platform/cuda/kfx_cpu_types.h"

#include <atomic>

namespace kfxcuda {
// std::atomic_ref needs *address aligned to its required_alignment; a new reference is made on
// each call.
template <class T> __device__ __forceinline__ std::atomic_ref<T> atomicWord(T* address) {
    return std::atomic_ref<T>(*address);
}
// Applies update(old) until no other worker changed the word in between; returns the old value.
template <class T, class Update> __device__ __forceinline__ T atomicUpdate(T* address, Update update) {
    // On failure compare_exchange_weak reloads old, so each retry applies update to the latest
    // value; spurious failures just loop again.
    std::atomic_ref<T> word(*address);
    T old = word.load(std::memory_order_relaxed);
    while (!word.compare_exchange_weak(old, update(old), std::memory_order_relaxed)) {
    }
    // The value before the successful update, as CUDA's atomics return.
    return old;
}
} // namespace kfxcuda

#define KFX_ATOMIC_ADD(T)                                                                                    \
    __device__ __forceinline__ T atomicAdd(T* address, T value) {                                            \
        return kfxcuda::atomicWord(address).fetch_add(value, std::memory_order_relaxed);                     \
    }
#define KFX_ATOMIC_EXCH(T)                                                                                   \
    __device__ __forceinline__ T atomicExch(T* address, T value) {                                           \
        return kfxcuda::atomicWord(address).exchange(value, std::memory_order_relaxed);                      \
    }
// Min and max go through atomicUpdate's compare-exchange loop. These four types are the integer
// words atomicFloatExtreme in kfx_atomic_extrema.h reinterprets floats and doubles as.
#define KFX_ATOMIC_INTEGER(T)                                                                                \
    __device__ __forceinline__ T atomicMin(T* address, T value) {                                            \
        return kfxcuda::atomicUpdate(address, [value](T old) { return value < old ? value : old; });         \
    }                                                                                                        \
    __device__ __forceinline__ T atomicMax(T* address, T value) {                                            \
        return kfxcuda::atomicUpdate(address, [value](T old) { return old < value ? value : old; });         \
    }                                                                                                        \
    __device__ __forceinline__ T atomicAnd(T* address, T value) {                                            \
        return kfxcuda::atomicWord(address).fetch_and(value, std::memory_order_relaxed);                     \
    }                                                                                                        \
    __device__ __forceinline__ T atomicOr(T* address, T value) {                                             \
        return kfxcuda::atomicWord(address).fetch_or(value, std::memory_order_relaxed);                      \
    }                                                                                                        \
    __device__ __forceinline__ T atomicXor(T* address, T value) {                                            \
        return kfxcuda::atomicWord(address).fetch_xor(value, std::memory_order_relaxed);                     \
    }
// On failure compare_exchange_strong writes the current word into compare, and on success compare
// already equals it, so compare is the old word either way: for a word of 5, atomicCAS(p, 5, 9)
// stores 9 and returns 5, and atomicCAS(p, 4, 9) stores nothing and returns 5.
#define KFX_ATOMIC_CAS(T)                                                                                    \
    __device__ __forceinline__ T atomicCAS(T* address, T compare, T value) {                                 \
        kfxcuda::atomicWord(address).compare_exchange_strong(compare, value, std::memory_order_relaxed);     \
        return compare;                                                                                      \
    }
// Subtraction is defined for int and unsigned int only.
#define KFX_ATOMIC_SUB(T)                                                                                    \
    __device__ __forceinline__ T atomicSub(T* address, T value) {                                            \
        return kfxcuda::atomicWord(address).fetch_sub(value, std::memory_order_relaxed);                     \
    }

// The overload set is explicit: a type missing from a list here has no such atomic in the CPU
// build.
KFX_ATOMIC_ADD(int)
KFX_ATOMIC_ADD(unsigned int)
KFX_ATOMIC_ADD(unsigned long long)
KFX_ATOMIC_ADD(float)
KFX_ATOMIC_ADD(double)
KFX_ATOMIC_SUB(int)
KFX_ATOMIC_SUB(unsigned int)
KFX_ATOMIC_EXCH(int)
KFX_ATOMIC_EXCH(unsigned int)
KFX_ATOMIC_EXCH(unsigned long long)
KFX_ATOMIC_EXCH(float)
KFX_ATOMIC_INTEGER(int)
KFX_ATOMIC_INTEGER(unsigned int)
KFX_ATOMIC_INTEGER(long long)
KFX_ATOMIC_INTEGER(unsigned long long)
KFX_ATOMIC_CAS(int)
KFX_ATOMIC_CAS(unsigned int)
KFX_ATOMIC_CAS(unsigned long long)

#undef KFX_ATOMIC_ADD
#undef KFX_ATOMIC_EXCH
#undef KFX_ATOMIC_INTEGER
#undef KFX_ATOMIC_CAS
#undef KFX_ATOMIC_SUB

// Wrapping counters: the word steps to 0 after reaching limit (Inc), or to limit from 0 or above it (Dec).
__device__ __forceinline__ unsigned int atomicInc(unsigned int* address, unsigned int limit) {
    // With limit 3 the word goes 0, 1, 2, 3, 0; a word above the limit also goes to 0.
    return kfxcuda::atomicUpdate(address, [limit](unsigned int old) { return old >= limit ? 0u : old + 1u; });
}
__device__ __forceinline__ unsigned int atomicDec(unsigned int* address, unsigned int limit) {
    // With limit 3, a word of 0 or of 5 becomes 3, and a word of 2 becomes 1.
    return kfxcuda::atomicUpdate(
        address, [limit](unsigned int old) { return old == 0u || old > limit ? limit : old - 1u; });
}
