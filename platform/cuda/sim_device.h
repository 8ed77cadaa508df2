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
    std::set<KfxEvent*> events;
    // Read on every launch without the lock.
    std::atomic<bool> present{true};
    std::atomic<int> deviceCount{1};
    std::atomic<cudaError_t> sticky{cudaSuccess};
    std::atomic<cudaError_t> nextLaunchError{cudaSuccess};
    std::atomic<unsigned> generation{0}; // bumped by a reset: older per-thread last errors are void

    size_t freeBytes() const;
    // The allocation holding address, or null. With lock held.
    const std::pair<const std::uintptr_t, Allocation>* find(const void* address) const;
};

SimDevice& device();

// Makes error the calling thread's last error (success leaves it alone) and returns it.
cudaError_t recordError(cudaError_t error);
// What every call that needs the device context fails with first: no device, or a sticky error.
cudaError_t contextError();

} // namespace kfxcuda
