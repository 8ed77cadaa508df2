// The simulated device's state, its hooks for tests, and the CUDA error state (last and sticky errors).
// The device lives for the whole process: plug-in teardown may still free memory after static destructors.
#include "platform/cuda/sim_device.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

namespace kfxcuda {
namespace {

// 8192 MB, that is 8 GiB, applies when KFX_SIM_VRAM_MB is unset, empty or rejected.
constexpr size_t defaultVramMegabytes = 8192;

size_t configuredTotalBytes() {
    const char* text = std::getenv("KFX_SIM_VRAM_MB");
    // Example: "4096" gives 4096 << 20 = 4294967296 bytes.
    if (text == nullptr || *text == '\0') return defaultVramMegabytes << 20;
    char* end = nullptr;
    errno = 0;
    const unsigned long long megabytes = std::strtoull(text, &end, 10);
    // strtoull accepts a leading minus and wraps the value, so '-' is rejected explicitly.
    // Trailing text such as "4G", zero, and any count whose shift by 20 would overflow size_t also
    // fall back to the default.
    if (errno != 0 || *end != '\0' || *text == '-' || megabytes == 0 || megabytes > (SIZE_MAX >> 20)) {
        std::fprintf(stderr,
                     "KFX_SIM_VRAM_MB: ignoring '%s' (expected a whole number of megabytes); using %zu\n",
                     text, defaultVramMegabytes);
        return defaultVramMegabytes << 20;
    }
    return static_cast<size_t>(megabytes) << 20;
}

// Each thread keeps its own last error, stamped with the device generation current when it was
// recorded.
struct LastError {
    cudaError_t error = cudaSuccess;
    unsigned generation = 0;
};
thread_local LastError lastError;

// A sticky error wins for every thread. Otherwise a thread's error counts only if no reset has
// happened since: an error stamped at generation 3 reads as success once resetDevice has bumped
// the generation to 4.
cudaError_t currentLastError() {
    const cudaError_t sticky = device().sticky.load();
    if (sticky != cudaSuccess) return sticky;
    return lastError.generation == device().generation.load() ? lastError.error : cudaSuccess;
}

// Frees each allocation's block, not its key, because the allocation may start after the block.
// Also zeroes every live counter, peak included. The caller holds the mutex.
void releaseEverything(SimDevice& sim) {
    for (const auto& [address, allocation] : sim.allocations)
        std::free(allocation.block);
    sim.allocations.clear();
    for (KfxEvent* event : sim.events)
        delete event;
    sim.events.clear();
    sim.live = {};
}

} // namespace

// Clamped to 0 when the memory in use exceeds the total, for example after the total has been set
// below what is held.
size_t SimDevice::freeBytes() const {
    const size_t used = otherProcessBytes + live.deviceBytes;
    return used < totalBytes ? totalBytes - used : 0;
}

// upper_bound finds the first allocation starting after the address, so the one before it is the
// only candidate. The unsigned offset test rejects addresses past its end. Example: an allocation
// at 0x1000 of size 0x100 holds 0x10FF, but not 0x1100.
const std::pair<const std::uintptr_t, Allocation>* SimDevice::find(const void* address) const {
    const auto key = reinterpret_cast<std::uintptr_t>(address);
    auto it = allocations.upper_bound(key);
    if (it == allocations.begin()) return nullptr;
    --it;
    return key - it->first < it->second.size ? &*it : nullptr;
}

SimDevice& device() {
    // Never destroyed: see the file brief.
    static SimDevice* const sim = [] {
        auto* created = new SimDevice;
        created->totalBytes = configuredTotalBytes();
        applyEnvironmentGpuFaults(*created);
        applyEnvironmentLaunchShapes(*created);
        return created;
    }();
    return *sim;
}

cudaError_t recordError(cudaError_t error) {
    if (error != cudaSuccess) lastError = {error, device().generation.load()};
    return error;
}

// A missing device is reported before any sticky error.
cudaError_t contextError() {
    SimDevice& sim = device();
    if (!sim.present.load()) return cudaErrorNoDevice;
    return sim.sticky.load();
}

} // namespace kfxcuda

using kfxcuda::device;
using kfxcuda::SimDevice;

cudaError_t cudaGetLastError(void) {
    const cudaError_t error = kfxcuda::currentLastError();
    // Clears only this thread's own error; a sticky error stays and is returned again by the next
    // call.
    kfxcuda::lastError.error = cudaSuccess;
    return error;
}

cudaError_t cudaPeekAtLastError(void) {
    return kfxcuda::currentLastError();
}

const char* cudaGetErrorName(cudaError_t error) {
    switch (error) {
#define KFX_CUDA_ERROR_NAME(name, value, text)                                                               \
    case name:                                                                                               \
        return #name;
        // KFX_CUDA_ERRORS expands to one case per known code; any other value falls through to the
        // generic text.
        KFX_CUDA_ERRORS(KFX_CUDA_ERROR_NAME)
#undef KFX_CUDA_ERROR_NAME
    }
    return "unrecognized error code";
}

const char* cudaGetErrorString(cudaError_t error) {
    switch (error) {
#define KFX_CUDA_ERROR_TEXT(name, value, text)                                                               \
    case name:                                                                                               \
        return text;
        KFX_CUDA_ERRORS(KFX_CUDA_ERROR_TEXT)
#undef KFX_CUDA_ERROR_TEXT
    }
    return "unrecognized error code";
}

namespace kfxsim {

void setDeviceMemory(size_t totalBytes, size_t freeBytes) {
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    sim.totalBytes = totalBytes;
    const size_t held = sim.live.deviceBytes;
    // Example: a total of 8 GiB with 1 GiB held and 6 GiB asked free gives 1 GiB for other
    // processes. Asking 8 GiB free exceeds the 7 GiB left, so other use is 0. A total no larger
    // than what is held also gives 0.
    sim.otherProcessBytes =
        held < totalBytes && freeBytes < totalBytes - held ? totalBytes - held - freeBytes : 0;
}

void failAllocation(unsigned long long nth) {
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    sim.allocationsUntilFailure = nth;
}

void failHostAllocation(unsigned long long nth) {
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    sim.hostAllocationsUntilFailure = nth;
}

void setDeviceCount(int count) {
    // Counts below 1 become 1.
    device().deviceCount.store(count < 1 ? 1 : count);
}

void setDevicePresent(bool present) {
    device().present.store(present);
}

void raiseAtNextLaunch(cudaError_t error) {
    device().nextLaunchError.store(error);
}

void resetDevice() {
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    kfxcuda::releaseEverything(sim);
    sim.totalBytes = kfxcuda::configuredTotalBytes();
    sim.otherProcessBytes = 0;
    sim.allocationsUntilFailure = 0;
    sim.hostAllocationsUntilFailure = 0;
    sim.present.store(true);
    sim.deviceCount.store(1);
    sim.sticky.store(cudaSuccess);
    sim.nextLaunchError.store(cudaSuccess);
    // Bumping the generation voids every thread's older last error without touching those threads'
    // own storage.
    sim.generation.fetch_add(1);
    sim.managementInitialises.store(true);
    sim.managementCelsius.store(35);
    sim.managementUtilisation.store(0);
    kfxcuda::applyEnvironmentGpuFaults(sim);
    kfxcuda::applyEnvironmentLaunchShapes(sim);
}

LiveAllocations liveAllocations() {
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    return sim.live;
}

void resetPeakDeviceBytes() {
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    sim.live.peakDeviceBytes = sim.live.deviceBytes;
}

// Such an error, once raised at a launch, is kept as the device's sticky error.
bool isStickyError(cudaError_t error) {
    switch (error) {
    case cudaErrorDevicesUnavailable:
    case cudaErrorECCUncorrectable:
    case cudaErrorIllegalAddress:
    case cudaErrorLaunchTimeout:
    case cudaErrorAssert:
    case cudaErrorHardwareStackError:
    case cudaErrorIllegalInstruction:
    case cudaErrorMisalignedAddress:
    case cudaErrorInvalidAddressSpace:
    case cudaErrorInvalidPc:
    case cudaErrorLaunchFailure:
        return true;
    default:
        return false;
    }
}

} // namespace kfxsim
