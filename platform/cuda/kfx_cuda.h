// The one header every .cu file and every host file calling the CUDA runtime includes.
// CUDA build: the real runtime plus our helpers; CPU build: the CPU execution layer (libkfxcuda.so).
#pragma once

// Kernels launch only through KFX_LAUNCH(kernel, blocks, threads)(arguments...), from the file that
// defines the kernel. Block-wide sums and maxima go through kfxBlockAdd / kfxBlockMax(T* global, T term):
// every thread of the block calls them in uniform control flow (out-of-range threads with a neutral term:
// 0 for sums, the lowest value for maxima) and the block's total reaches *global with one atomic.
// Float sums that must not depend on which block finishes first go through kfxBlockPartial(T* blockWord,
// T term) instead: the block's total is added, without an atomic, to a word only that block writes (one
// per block, zeroed beforehand), and a later kernel sums those words in block order.
// kfxAtomicMax / kfxAtomicMin also take float and double words.
//
// CPU build: each file has its own threadIdx / blockIdx / blockDim / gridDim (that is what lets the
// compiler keep them in registers), so device helpers that read them must be __device__ __forceinline__,
// which always inlines them into the kernel; an out-of-line inline helper shared by two files could read
// the other file's indices.
// KFX_NO_UNROLL before a loop keeps nvcc from unrolling it: a rare branch's loop, unrolled, can take the
// registers the common path needs. The CPU build's compiler decides alone.
#if defined(__CUDACC__)
#define KFX_NO_UNROLL _Pragma("unroll 1")
#else
#define KFX_NO_UNROLL
#endif

#if defined(KFX_CUDA)

#include <cuda_runtime.h>

#define KFX_LAUNCH(kernel, blocks, threads) kernel<<<(blocks), (threads)>>>

#if defined(__CUDACC__)
#include "platform/cuda/kfx_atomic_extrema.h"
#include "platform/cuda/kfx_gpu_block_reduce.cuh"
#endif

#else

#include "platform/cuda/kfx_cpu_types.h"
#include "platform/cuda/kfx_cpu_intrinsics.h"
#include "platform/cuda/kfx_cpu_atomics.h"
#include "platform/cuda/kfx_cpu_runtime.h"
#include "platform/cuda/kfx_cpu_launch.h"
#include "platform/cuda/kfx_cpu_block_reduce.h"

#endif
