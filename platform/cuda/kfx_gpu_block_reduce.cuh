// CUDA build: kfxBlockAdd / kfxBlockMax over cub::BlockReduce for the two block shapes kernels use
// (256 threads in 1-D, 16×16 in 2-D). Other shapes stay correct through one atomic per thread.
#pragma once

#include <cub/block/block_reduce.cuh>

#include <type_traits>

namespace kfxcuda {

struct MaxOf {
    template <class T> __device__ __forceinline__ T operator()(const T& a, const T& b) const {
        return a < b ? b : a;
    }
};

// Reduces term over the block; returns true in the one thread that holds the total in *total. Every
// thread of the block must call it (the shape test is uniform over the block, so the barriers are too).
template <class T, class Op> __device__ __forceinline__ bool blockReduce(T term, Op op, T* total) {
    using Linear = cub::BlockReduce<T, 256>;
    using Square = cub::BlockReduce<T, 16, cub::BLOCK_REDUCE_WARP_REDUCTIONS, 16>;
    union Storage {
        typename Linear::TempStorage linear;
        typename Square::TempStorage square;
    };
    __shared__ Storage storage;
    const bool linear = blockDim.x == 256 && blockDim.y == 1 && blockDim.z == 1;
    const bool square = blockDim.x == 16 && blockDim.y == 16 && blockDim.z == 1;
    if (!linear && !square) {
        *total = term;
        return true;
    }
    *total = linear ? Linear(storage.linear).Reduce(term, op) : Square(storage.square).Reduce(term, op);
    // The storage is shared by every reduction of this type in the kernel: the next may start only
    // after all threads are done with this one.
    __syncthreads();
    return threadIdx.x == 0 && threadIdx.y == 0;
}

struct SumOf {
    template <class T> __device__ __forceinline__ T operator()(const T& a, const T& b) const { return a + b; }
};

} // namespace kfxcuda

template <class T> __device__ __forceinline__ void kfxBlockAdd(T* global, std::type_identity_t<T> term) {
    T total;
    if (kfxcuda::blockReduce(term, kfxcuda::SumOf{}, &total)) atomicAdd(global, total);
}
template <class T>
__device__ __forceinline__ void kfxBlockPartial(T* blockWord, std::type_identity_t<T> term) {
    T total;
    if (kfxcuda::blockReduce(term, kfxcuda::SumOf{}, &total)) *blockWord += total;
}
template <class T> __device__ __forceinline__ void kfxBlockMax(T* global, std::type_identity_t<T> term) {
    T total;
    if (kfxcuda::blockReduce(term, kfxcuda::MaxOf{}, &total)) kfxAtomicMax(global, total);
}
