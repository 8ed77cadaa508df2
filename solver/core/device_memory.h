// Typed device allocation helpers: element counts in, 64-bit byte counts out, freed pointers set to null.
// Every solver array goes through them, so no size is ever computed in 32 bits, and the device ledger knows
// what the plug-in holds.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/core/device_ledger.h"

#include <cstddef>

namespace FluidCuda {

template <class T> std::size_t bytesOf(long long count) {
    return static_cast<std::size_t>(count) * sizeof(T);
}

// Allocates count elements; ptr is null on failure.
template <class T> cudaError_t deviceAlloc(T*& ptr, long long count) {
    void* raw = nullptr;
    cudaError_t status = count > 0 ? cudaMalloc(&raw, bytesOf<T>(count)) : cudaErrorInvalidValue;
    ptr = status == cudaSuccess ? static_cast<T*>(raw) : nullptr;
    if (ptr) noteDeviceAllocation(ptr, bytesOf<T>(count));
    return status;
}

template <class T> cudaError_t deviceZero(T* ptr, long long count) {
    return cudaMemset(ptr, 0, bytesOf<T>(count));
}

template <class T> void deviceFree(T*& ptr) {
    if (ptr) {
        noteDeviceRelease(ptr);
        cudaFree(ptr);
    }
    ptr = nullptr;
}

// Whether arrays kept from one pass to the next may stay: while at least a quarter of the device's memory is
// still free with them held, little else on the device can be short of memory for them.
inline bool deviceMemoryToSpare() {
    std::size_t freeBytes = 0, totalBytes = 0;
    const bool spare = cudaMemGetInfo(&freeBytes, &totalBytes) == cudaSuccess && freeBytes >= totalBytes / 4;
    cudaGetLastError();
    return spare;
}

template <class T> void hostMappedFree(T*& ptr) {
    if (ptr) cudaFreeHost(ptr);
    ptr = nullptr;
}

} // namespace FluidCuda
