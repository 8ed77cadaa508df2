// Synchronous host-device copies and scratch reallocation of the exchange and staging functions. A failure
// clears the error state it raised, so the next frame step does not report a read-back's failure as its own.
#pragma once

#include "solver/core/device_memory.h"

#include <cstddef>

namespace FluidCuda {

inline bool copyToDevice(void* device, const void* host, std::size_t bytes) {
    if (cudaMemcpy(device, host, bytes, cudaMemcpyHostToDevice) == cudaSuccess) return true;
    cudaGetLastError();
    return false;
}

inline bool copyToHost(void* host, const void* device, std::size_t bytes) {
    if (cudaMemcpy(host, device, bytes, cudaMemcpyDeviceToHost) == cudaSuccess) return true;
    cudaGetLastError();
    return false;
}

// Frees ptr and allocates count elements in its place; null on failure.
template <class T> bool reallocateDevice(T*& ptr, long long count) {
    deviceFree(ptr);
    if (deviceAlloc(ptr, count) == cudaSuccess) return true;
    cudaGetLastError();
    return false;
}

} // namespace FluidCuda
