// Device queries of the CPU execution layer: count, properties, attributes, versions, selection, sync.
// The simulated device reports itself as one compute-capability-8.6 card with the configured memory.
#include "platform/cuda/sim_device.h"

#include <climits>
#include <cstring>

using kfxcuda::contextError;
using kfxcuda::device;
using kfxcuda::recordError;

namespace {

// Reported by both cudaRuntimeGetVersion and cudaDriverGetVersion, so the two versions always
// agree.
constexpr int runtimeVersion = 13000;
// Figures of a typical compute-capability-8.6 card; clocks in kHz.
constexpr int clockRateKHz = 1710000;
constexpr int memoryClockRateKHz = 9501000;
constexpr int memoryBusWidthBits = 256;
// Returned both as the properties' pciBusID and for cudaDevAttrPciBusId, so the two queries agree.
constexpr int pciBusId = 1;

// As in CUDA, each host thread has its own current device.
thread_local int currentDevice = 0;

// No device, or an ordinal beyond the simulated cards.
cudaError_t ordinalError(int ordinal) {
    // The presence check comes first, so a missing device gives cudaErrorNoDevice for every
    // ordinal, a valid one included.
    if (!device().present.load()) return cudaErrorNoDevice;
    // Ordinals run from 0 to deviceCount - 1: with a count of 1, ordinals 1 and -1 both give
    // cudaErrorInvalidDevice.
    return ordinal >= 0 && ordinal < device().deviceCount.load() ? cudaSuccess : cudaErrorInvalidDevice;
}

// One multiprocessor per CPU thread, so the properties and the attribute query report the same
// figure.
int multiprocessors() {
    return kfxsim::cpuThreads();
}

} // namespace

cudaError_t cudaGetDeviceCount(int* count) {
    if (count == nullptr) return recordError(cudaErrorInvalidValue);
    const bool present = device().present.load();
    *count = present ? device().deviceCount.load() : 0;
    // With no device the count is still written as 0 before the error is returned, so a caller
    // that ignores the result sees no device.
    return present ? cudaSuccess : recordError(cudaErrorNoDevice);
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int ordinal) {
    if (prop == nullptr) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = ordinalError(ordinal)) return recordError(error);
    *prop = {};
    std::strcpy(prop->name, "KFX CPU Device (simulated)");
    {
        kfxcuda::SimDevice& sim = device();
        // totalBytes is read under the device mutex, as cudaMemGetInfo reads it.
        std::lock_guard lock(sim.mutex);
        prop->totalGlobalMem = sim.totalBytes;
    }
    prop->sharedMemPerBlock = 48 << 10;
    prop->regsPerBlock = 65536;
    prop->warpSize = 32;
    prop->memPitch = INT_MAX;
    prop->maxThreadsPerBlock = 1024;
    prop->maxThreadsDim[0] = 1024;
    prop->maxThreadsDim[1] = 1024;
    prop->maxThreadsDim[2] = 64;
    prop->maxGridSize[0] = INT_MAX;
    prop->maxGridSize[1] = 65535;
    prop->maxGridSize[2] = 65535;
    prop->totalConstMem = 64 << 10;
    prop->major = 8;
    prop->minor = 6;
    prop->multiProcessorCount = multiprocessors();
    prop->canMapHostMemory = 1;
    prop->concurrentKernels = 1;
    prop->pciBusID = pciBusId;
    prop->asyncEngineCount = 2;
    prop->unifiedAddressing = 1;
    prop->memoryBusWidth = memoryBusWidthBits;
    prop->l2CacheSize = 4 << 20;
    prop->maxThreadsPerMultiProcessor = 1536;
    prop->managedMemory = 1;
    return cudaSuccess;
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attr, int ordinal) {
    if (value == nullptr) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = ordinalError(ordinal)) return recordError(error);
    // Only the attributes listed here have values; any other falls out of the switch to
    // cudaErrorInvalidValue.
    switch (attr) {
    case cudaDevAttrMaxThreadsPerBlock:
        *value = 1024;
        return cudaSuccess;
    case cudaDevAttrWarpSize:
        *value = 32;
        return cudaSuccess;
    case cudaDevAttrClockRate:
        *value = clockRateKHz;
        return cudaSuccess;
    case cudaDevAttrMultiProcessorCount:
        *value = multiprocessors();
        return cudaSuccess;
    case cudaDevAttrIntegrated:
        *value = 0;
        return cudaSuccess;
    case cudaDevAttrCanMapHostMemory:
        *value = 1;
        return cudaSuccess;
    case cudaDevAttrPciBusId:
        *value = pciBusId;
        return cudaSuccess;
    case cudaDevAttrPciDeviceId:
        *value = 0;
        return cudaSuccess;
    case cudaDevAttrMemoryClockRate:
        *value = memoryClockRateKHz;
        return cudaSuccess;
    case cudaDevAttrGlobalMemoryBusWidth:
        *value = memoryBusWidthBits;
        return cudaSuccess;
    case cudaDevAttrPciDomainId:
        *value = 0;
        return cudaSuccess;
    case cudaDevAttrComputeCapabilityMajor:
        *value = 8;
        return cudaSuccess;
    case cudaDevAttrComputeCapabilityMinor:
        *value = 6;
        return cudaSuccess;
    }
    return recordError(cudaErrorInvalidValue);
}

cudaError_t cudaSetDevice(int ordinal) {
    const cudaError_t error = ordinalError(ordinal);
    // The thread's current device changes only on success; a failed call keeps the previous one.
    if (error == cudaSuccess) currentDevice = ordinal;
    return recordError(error);
}

cudaError_t cudaGetDevice(int* ordinal) {
    if (ordinal == nullptr) return recordError(cudaErrorInvalidValue);
    // Ordinal 0 is valid whenever any device is present, so this checks presence only.
    if (const cudaError_t error = ordinalError(0)) return recordError(error);
    *ordinal = currentDevice < device().deviceCount.load() ? currentDevice : 0;
    return cudaSuccess;
}

// Launches finish before they return, so only the context's state is left to report.
cudaError_t cudaDeviceSynchronize(void) {
    return recordError(contextError());
}

cudaError_t cudaRuntimeGetVersion(int* version) {
    // Needs no device: the version is answered even when none is present.
    if (version == nullptr) return recordError(cudaErrorInvalidValue);
    *version = runtimeVersion;
    return cudaSuccess;
}

cudaError_t cudaDriverGetVersion(int* version) {
    if (version == nullptr) return recordError(cudaErrorInvalidValue);
    *version = runtimeVersion;
    return cudaSuccess;
}
