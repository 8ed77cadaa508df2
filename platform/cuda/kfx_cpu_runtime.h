// CPU execution layer: the CUDA runtime API over the simulated device that libkfxcuda.so keeps.
// Same names, signatures, error codes and error-state rules as the real runtime, for one device.
#pragma once

#include "platform/cuda/kfx_cpu_errors.h"
#include "platform/cuda/kfx_cpu_types.h"
#include "platform/cuda/kfx_cuda_api.h"

#include <cstddef>

// The enums have a fixed underlying type so that any value a caller passes is a valid one to test and refuse.
enum cudaError : int {
#define KFX_CUDA_ERROR_ENUM(name, value, text) name = value,
    KFX_CUDA_ERRORS(KFX_CUDA_ERROR_ENUM)
#undef KFX_CUDA_ERROR_ENUM
};
typedef enum cudaError cudaError_t;

enum cudaMemcpyKind : int {
    cudaMemcpyHostToHost = 0,
    cudaMemcpyHostToDevice = 1,
    cudaMemcpyDeviceToHost = 2,
    cudaMemcpyDeviceToDevice = 3,
    cudaMemcpyDefault = 4,
};

#define cudaHostAllocDefault 0x00
#define cudaHostAllocPortable 0x01
#define cudaHostAllocMapped 0x02
#define cudaHostAllocWriteCombined 0x04

enum cudaDeviceAttr : int {
    cudaDevAttrMaxThreadsPerBlock = 1,
    cudaDevAttrWarpSize = 10,
    cudaDevAttrClockRate = 13,
    cudaDevAttrMultiProcessorCount = 16,
    cudaDevAttrIntegrated = 18,
    cudaDevAttrCanMapHostMemory = 19,
    cudaDevAttrPciBusId = 33,
    cudaDevAttrPciDeviceId = 34,
    cudaDevAttrMemoryClockRate = 36,
    cudaDevAttrGlobalMemoryBusWidth = 37,
    cudaDevAttrPciDomainId = 50,
    cudaDevAttrComputeCapabilityMajor = 75,
    cudaDevAttrComputeCapabilityMinor = 76,
};

// The fields device checks read, under the runtime's names. As in CUDA 13 the clock rates are not
// fields: they are read through cudaDeviceGetAttribute.
struct cudaDeviceProp {
    char name[256];
    size_t totalGlobalMem;
    size_t sharedMemPerBlock;
    int regsPerBlock;
    int warpSize;
    size_t memPitch;
    int maxThreadsPerBlock;
    int maxThreadsDim[3];
    int maxGridSize[3];
    size_t totalConstMem;
    int major;
    int minor;
    int multiProcessorCount;
    int integrated;
    int canMapHostMemory;
    int concurrentKernels;
    int ECCEnabled;
    int pciBusID;
    int pciDeviceID;
    int pciDomainID;
    int tccDriver;
    int asyncEngineCount;
    int unifiedAddressing;
    int memoryBusWidth;
    int l2CacheSize;
    int maxThreadsPerMultiProcessor;
    int managedMemory;
    int isMultiGpuBoard;
};

struct KfxEvent;
typedef KfxEvent* cudaEvent_t;
// Only the legacy default stream (0) exists: kernels run to completion before their launch returns.
struct KfxStream;
typedef KfxStream* cudaStream_t;

extern "C" {
KFX_CUDA_API cudaError_t cudaMalloc(void** devPtr, size_t size);
KFX_CUDA_API cudaError_t cudaFree(void* devPtr);
KFX_CUDA_API cudaError_t cudaMemset(void* devPtr, int value, size_t count);
KFX_CUDA_API cudaError_t cudaMemcpy(void* dst, const void* src, size_t count, enum cudaMemcpyKind kind);
KFX_CUDA_API cudaError_t cudaMemGetInfo(size_t* free, size_t* total);
KFX_CUDA_API cudaError_t cudaHostAlloc(void** pHost, size_t size, unsigned int flags);
KFX_CUDA_API cudaError_t cudaHostGetDevicePointer(void** pDevice, void* pHost, unsigned int flags);
KFX_CUDA_API cudaError_t cudaFreeHost(void* ptr);

KFX_CUDA_API cudaError_t cudaGetDeviceCount(int* count);
KFX_CUDA_API cudaError_t cudaGetDeviceProperties(struct cudaDeviceProp* prop, int device);
KFX_CUDA_API cudaError_t cudaDeviceGetAttribute(int* value, enum cudaDeviceAttr attr, int device);
KFX_CUDA_API cudaError_t cudaSetDevice(int device);
KFX_CUDA_API cudaError_t cudaGetDevice(int* device);
KFX_CUDA_API cudaError_t cudaDeviceSynchronize(void);
KFX_CUDA_API cudaError_t cudaRuntimeGetVersion(int* runtimeVersion);
KFX_CUDA_API cudaError_t cudaDriverGetVersion(int* driverVersion);

KFX_CUDA_API cudaError_t cudaGetLastError(void);
KFX_CUDA_API cudaError_t cudaPeekAtLastError(void);
KFX_CUDA_API const char* cudaGetErrorName(cudaError_t error);
KFX_CUDA_API const char* cudaGetErrorString(cudaError_t error);

KFX_CUDA_API cudaError_t cudaEventCreate(cudaEvent_t* event);
KFX_CUDA_API cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = 0);
KFX_CUDA_API cudaError_t cudaEventSynchronize(cudaEvent_t event);
KFX_CUDA_API cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end);
KFX_CUDA_API cudaError_t cudaEventDestroy(cudaEvent_t event);
}

namespace kfxcuda {
// Symbol copies are bounds-checked against the symbol's size, which only the caller's template knows.
KFX_CUDA_API cudaError_t copyToSymbol(void* symbol, size_t symbolSize, const void* src, size_t count,
                                      size_t offset, cudaMemcpyKind kind);
KFX_CUDA_API cudaError_t copyFromSymbol(void* dst, const void* symbol, size_t symbolSize, size_t count,
                                        size_t offset, cudaMemcpyKind kind);
} // namespace kfxcuda

// The typed conveniences cuda_runtime.h offers.
template <class T> cudaError_t cudaMalloc(T** devPtr, size_t size) {
    return cudaMalloc(reinterpret_cast<void**>(devPtr), size);
}
template <class T> cudaError_t cudaHostAlloc(T** pHost, size_t size, unsigned int flags) {
    return cudaHostAlloc(reinterpret_cast<void**>(pHost), size, flags);
}
template <class T> cudaError_t cudaHostGetDevicePointer(T** pDevice, void* pHost, unsigned int flags) {
    return cudaHostGetDevicePointer(reinterpret_cast<void**>(pDevice), pHost, flags);
}
template <class T>
cudaError_t cudaMemcpyToSymbol(const T& symbol, const void* src, size_t count, size_t offset = 0,
                               cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
    return kfxcuda::copyToSymbol(const_cast<T*>(&symbol), sizeof(T), src, count, offset, kind);
}
template <class T>
cudaError_t cudaMemcpyFromSymbol(void* dst, const T& symbol, size_t count, size_t offset = 0,
                                 cudaMemcpyKind kind = cudaMemcpyDeviceToHost) {
    return kfxcuda::copyFromSymbol(dst, &symbol, sizeof(T), count, offset, kind);
}
