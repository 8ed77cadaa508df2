// CPU execution layer: kfxBlockAdd / kfxBlockMax. Each worker runs a block's threads in turn, so the
// block's total builds up in the worker's BlockTotals and reaches the global word with one atomic at block
// end.
#pragma once

#include "platform/cuda/kfx_atomic_extrema.h"
#include "platform/cuda/kfx_cpu_atomics.h"
#include "platform/cuda/kfx_cpu_launch.h"

#include <type_traits>

namespace kfxcuda {
template <class T> void flushAdd(BlockTotal& total) {
    atomicAdd(static_cast<T*>(total.target), total.value<T>());
}
// The word belongs to this block alone: a plain add, which stays exact when a block flushes early.
template <class T> void flushOwn(BlockTotal& total) {
    *static_cast<T*>(total.target) += total.value<T>();
}
template <class T> void flushMax(BlockTotal& total) {
    kfxAtomicMax(static_cast<T*>(total.target), total.value<T>());
}
} // namespace kfxcuda

template <class T> __device__ __forceinline__ void kfxBlockAdd(T* global, std::type_identity_t<T> term) {
    kfxcuda::currentBlockTotals->accumulate<T, &kfxcuda::flushAdd<T>>(global, term,
                                                                      [](T a, T b) { return a + b; });
}
template <class T>
__device__ __forceinline__ void kfxBlockPartial(T* blockWord, std::type_identity_t<T> term) {
    kfxcuda::currentBlockTotals->accumulate<T, &kfxcuda::flushOwn<T>>(blockWord, term,
                                                                      [](T a, T b) { return a + b; });
}
template <class T> __device__ __forceinline__ void kfxBlockMax(T* global, std::type_identity_t<T> term) {
    kfxcuda::currentBlockTotals->accumulate<T, &kfxcuda::flushMax<T>>(global, term,
                                                                      [](T a, T b) { return a < b ? b : a; });
}
