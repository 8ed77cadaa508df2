// The launch shape of every solver pass: one thread per element in 1-D blocks of 256, 64-bit indices.
// A plain kernel begins by returning for threads at or beyond its count; a reducing kernel must not.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/core/grid_layout.cuh"

namespace FluidCuda {

constexpr int kBlockThreads = 256;

// The registers a thread of the substep's and the mesher's kernels keeps within on a card: at 64 a
// multiprocessor of compute capability 8.6 keeps 32 warps resident. A kernel whose one element's arithmetic
// needs more is held to kWideKernelRegisters (__maxnreg__) and listed, with the reason, in
// tools/kernel_resources.py, which CI runs on the built device code.
constexpr int kKernelRegisters = 64;
constexpr int kWideKernelRegisters = 96;

inline unsigned blocksFor(long long elements) {
    return static_cast<unsigned>((elements + kBlockThreads - 1) / kBlockThreads);
}

// The end of the run of perThread elements from first, out of count.
__device__ __forceinline__ long long runEnd(long long first, long long count, int perThread) {
    return count - first < perThread ? count : first + perThread;
}

__device__ __forceinline__ long long threadIndex() {
    return static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
}

// The row shape, for passes over a grid array that want each element's coordinates: the blocks run along
// x, the launch's y and z are the row and the layer, so no thread divides its index to find them (that
// division was most of the time of the stencil passes). A pass may cover only some of the layers.
inline dim3 rowBlocksFor(int3 dims, int layers) {
    return dim3(static_cast<unsigned>((dims.x + kBlockThreads - 1) / kBlockThreads),
                static_cast<unsigned>(dims.y), static_cast<unsigned>(layers));
}
inline dim3 rowBlocksFor(int3 dims) {
    return rowBlocksFor(dims, dims.z);
}

// This thread's element of a row launch over an array of dims whose first layer is firstLayer: false
// beyond the row's end.
__device__ __forceinline__ bool rowElement(int3 dims, int firstLayer, int3& at, long long& index) {
    at = make_int3(static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x), static_cast<int>(blockIdx.y),
                   firstLayer + static_cast<int>(blockIdx.z));
    if (at.x >= dims.x) return false;
    index = indexIn(dims, at.x, at.y, at.z);
    return true;
}

// The run shape, for passes that work several neighbouring elements of a row side by side: a thread per
// run of runLength elements along x, over the rows of `layers` layers from firstLayer (a run divides its
// index once for all its elements).
inline unsigned runBlocksFor(int3 dims, int layers, int runLength) {
    return blocksFor(static_cast<long long>((dims.x + runLength - 1) / runLength) * dims.y * layers);
}

// This thread's run of a run launch: its first element's coordinates and index, and how many elements it
// holds (fewer at a row's end); false beyond the last run.
__device__ __forceinline__ bool runElement(int3 dims, int firstLayer, int layers, int runLength, int3& at,
                                           long long& index, int& count) {
    const int runs = (dims.x + runLength - 1) / runLength;
    const long long t = threadIndex();
    if (t >= static_cast<long long>(runs) * dims.y * layers) return false;
    const long long rowOfRun = t / runs;
    at = make_int3(static_cast<int>(t % runs) * runLength, static_cast<int>(rowOfRun % dims.y),
                   firstLayer + static_cast<int>(rowOfRun / dims.y));
    index = indexIn(dims, at.x, at.y, at.z);
    count = dims.x - at.x < runLength ? dims.x - at.x : runLength;
    return true;
}

// A kernel that sums or maximises through kfxBlockAdd / kfxBlockMax keeps its out-of-range threads until
// the reduction, with the neutral term (0 for sums, the lowest value for maxima): a thread that returned
// first would leave its share of the block undefined whenever the count is not a multiple of 256.
} // namespace FluidCuda
