// A request for the cache line holding an address, ahead of its use. The CPU flavour runs a grid's threads
// one after another on each worker, so a thread can start the reads of the next one's data; on a GPU other
// warps hide the latency and the request compiles to nothing.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda {

// True where prefetching pays: in the CPU flavour's kernels and host code.
#if defined(__CUDA_ARCH__)
constexpr bool kPrefetchAhead = false;
#else
constexpr bool kPrefetchAhead = true;
#endif

__host__ __device__ __forceinline__ void prefetchLine(const void* address) {
#if defined(__CUDA_ARCH__)
    (void)address;
#else
    __builtin_prefetch(address);
#endif
}

} // namespace FluidCuda
