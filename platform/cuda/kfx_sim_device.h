// Test and host hooks of the simulated device behind the CPU execution layer (libkfxcuda.so).
// Not part of the CUDA API: plug-in code never includes this.
#pragma once

#if defined(KFX_CUDA)
#error "the simulated device exists only in the CPU execution layer"
#endif

#include "platform/cuda/kfx_cuda.h"

#include <cstddef>

namespace kfxsim {

// Live allocations: device memory from cudaMalloc, host memory from cudaHostAlloc.
struct LiveAllocations {
    size_t deviceCount;
    size_t deviceBytes;
    size_t hostCount;
    size_t hostBytes;
    size_t peakDeviceBytes; // the most deviceBytes has been since the last resetPeakDeviceBytes
};

// Sets the device's total memory and how much of it is free now; the difference not held by live
// allocations counts as used by other processes. A free figure above what is left is clamped.
KFX_CUDA_API void setDeviceMemory(size_t totalBytes, size_t freeBytes);
// The n-th cudaMalloc from now (1: the next one) fails with cudaErrorMemoryAllocation; 0 disarms.
KFX_CUDA_API void failAllocation(unsigned long long nth);
// The same for cudaHostAlloc: pinned and mapped host memory can run out while device memory is left.
KFX_CUDA_API void failHostAllocation(unsigned long long nth);
// Without a device cudaGetDeviceCount reports 0 and every device call returns cudaErrorNoDevice.
KFX_CUDA_API void setDevicePresent(bool present);
// How many cards the machine reports (1 by default). The cards are alike and share one memory account,
// which is all that device selection needs.
KFX_CUDA_API void setDeviceCount(int count);
// The next launch runs nothing and fails with error. Context-corrupting errors (launch failure,
// illegal address, device loss as cudaErrorDevicesUnavailable, ...) then stay: every later call returns them.
KFX_CUDA_API void raiseAtNextLaunch(cudaError_t error);
// The NVIDIA management library of the simulated machine, as a plug-in loads it at run time: its entry
// points under their exported names (nvmlInit_v2, nvmlDeviceGetHandleByIndex_v2, nvmlDeviceGetTemperature,
// nvmlDeviceGetUtilizationRates), with NVML's signatures and status codes. Nothing is installed: a host or
// test places the exports where the plug-in looks (the Win32 stand-in's modules).
struct ManagementEntry {
    const char* name; // null ends the table
    void* address;
};
KFX_CUDA_API const ManagementEntry* managementLibraryExports();
// What its sensors read on every card. A negative figure is a sensor that does not answer
// (NVML_ERROR_NOT_SUPPORTED); initialises false makes nvmlInit fail as without a driver.
struct ManagementFigures {
    bool initialises;
    int temperatureC; // the GPU die
    int utilisationPercent;
};
KFX_CUDA_API void setManagementFigures(const ManagementFigures& figures);

// Back to the state at process start: allocations and events released, errors and hooks cleared,
// memory figures from KFX_SIM_VRAM_MB, an idle card's management figures (35 C, 0 %), GPU-fault switches
// and launch shapes from the environment. The worker count is left as it is, and so is an initialised
// management library (a loaded library belongs to the process, not to the device).
KFX_CUDA_API void resetDevice();
KFX_CUDA_API LiveAllocations liveAllocations();
// Starts the peak of device bytes again from what is held now, so that a test or benchmark can measure the
// most one stretch of work holds at once.
KFX_CUDA_API void resetPeakDeviceBytes();
// Errors after which the device is unusable until reset.
KFX_CUDA_API bool isStickyError(cudaError_t error);

// GPU-fault mode: what a real GPU does and the layer otherwise hides, made visible. KFX_GPU_FAULTS=1 turns
// every switch on at process start; KFX_GPU_FAULTS_SEED picks the order (default 1). A fault found by a
// check is printed with the kernel's name and aborts the process.
struct GpuFaults {
    // Blocks of a launch and threads of a block run in an order drawn per launch from the seed.
    bool shuffleOrder;
    // New device and host allocations hold 0xFF bytes (a NaN as float or double, -1 as an integer), as
    // memory handed out by a GPU holds old data.
    bool poisonAllocations;
    // Every non-null pointer among a launch's arguments lies in a live device or mapped host allocation.
    bool checkPointerArguments;
    // Every thread of a block makes the same sequence of block reductions.
    bool checkBlockReductions;
    unsigned long long seed;
};
KFX_CUDA_API void setGpuFaults(const GpuFaults& faults);
KFX_CUDA_API GpuFaults gpuFaults();
// What the environment asks for, which is also what resetDevice restores.
KFX_CUDA_API GpuFaults gpuFaultsFromEnvironment();

// The card's launch shapes for every pass (kfxcuda::gpuShapes), or the layer's lane-shaped variants where a
// pass has them. Starts as KFX_GPU_SHAPES asks (0 or 1, default 0), which resetDevice restores.
KFX_CUDA_API void setGpuShapes(bool on);

// Workers that run the blocks of a launch; 0 restores the default (KFX_CPU_THREADS, else all cores).
// With one worker, blocks run in order and results are bit-identical run to run.
KFX_CUDA_API void setCpuThreads(int count);
KFX_CUDA_API int cpuThreads();

// The instruction-set level the kernels' block loops run at (kfxcuda::BlockLoopLevel): at load, the highest
// the processor supports. A test or benchmark may ask for another; a level above the supported one is
// clamped to it, and a negative one restores it. Every level computes identical results.
KFX_CUDA_API void setBlockLoopLevel(int level);
KFX_CUDA_API int blockLoopLevel();
KFX_CUDA_API int supportedBlockLoopLevel();

} // namespace kfxsim
