// Internal state of the simulated device: memory accounting, the allocation table, error state, hooks.
// Shared by the runtime-call sources of libkfxcuda.so; one device, guarded by one mutex.
#pragma once

#include "platform/cuda/kfx_sim_device.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

struct KfxEvent {
    bool recorded = false;
    std::chrono::steady_clock::time_point time;
};

namespace kfxcuda {

enum class MemoryKind { device, host, hostMapped };

struct Allocation {
    size_t size;
    MemoryKind kind;
    void* block; // what the allocator handed out: the allocation starts at or a little after it
};

struct SimDevice {
    std::mutex mutex;
    // Guarded by mutex.
    size_t totalBytes = 0;
    size_t otherProcessBytes = 0;
    kfxsim::LiveAllocations live{};
    std::map<std::uintptr_t, Allocation> allocations; // by start address
    unsigned long long allocationsUntilFailure = 0;   // 0: no failure armed
    unsigned long long hostAllocationsUntilFailure = 0;
    unsigned staggeredAllocations = 0; // large device allocations made, which set the next one's offset
    std::set<KfxEvent*> events;
    // Read on every launch without the lock.
    std::atomic<bool> present{true};
    std::atomic<int> deviceCount{1};
    std::atomic<cudaError_t> sticky{cudaSuccess};
    std::atomic<cudaError_t> nextLaunchError{cudaSuccess};
    std::atomic<unsigned> generation{0}; // bumped by a reset: older per-thread last errors are void
    // The management library's figures (kfxsim::ManagementFigures) and whether nvmlInit succeeded in this
    // process (a reset leaves it).
    std::atomic<bool> managementInitialises{true};
    std::atomic<int> managementCelsius{35};
    std::atomic<int> managementUtilisation{0};
    std::atomic<bool> managementInitialised{false};
    // GPU-fault mode's switches (kfxsim::GpuFaults) and the launches it has ordered so far.
    std::atomic<bool> shuffleOrder{false};
    std::atomic<bool> poisonAllocations{false};
    std::atomic<bool> checkPointerArguments{false};
    std::atomic<bool> checkBlockReductions{false};
    std::atomic<unsigned long long> faultSeed{0};
    std::atomic<unsigned long long> faultLaunches{0};
    // Whether passes launch in the card's shapes (kfxcuda::gpuShapes).
    std::atomic<bool> gpuShapes{false};

    size_t freeBytes() const;
    // The allocation holding address, or null. With lock held.
    const std::pair<const std::uintptr_t, Allocation>* find(const void* address) const;
};

SimDevice& device();

// GPU-fault mode: sets the switches from the environment (process start and reset).
void applyEnvironmentGpuFaults(SimDevice& sim);
// Launch shapes: the switch from the environment (process start and reset).
void applyEnvironmentLaunchShapes(SimDevice& sim);
// GPU-fault mode: fills a fresh allocation with 0xFF bytes when the mode asks for it.
void poisonNewAllocation(void* memory, size_t size);
// Runs a launch in the GPU-fault mode's loop when any of its launch switches is on; false when none is.
bool launchInFaultMode(dim3 grid, dim3 block, const KernelEntry& kernel, const void* arguments);
// Runs the blocks [0, whole.endBlock) of a launch through run on the worker pool, in chunks.
void runOnWorkers(BlockRunner run, const void* arguments, const BlockRange& whole);

// Makes error the calling thread's last error (success leaves it alone) and returns it.
cudaError_t recordError(cudaError_t error);
// What every call that needs the device context fails with first: no device, or a sticky error.
cudaError_t contextError();

} // namespace kfxcuda
