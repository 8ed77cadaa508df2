// Memory calls of the CPU execution layer: device allocations with accounting, mapped host memory,
// copies, fills and symbol copies. Every device-side range is checked against the allocation holding it.
#include "platform/cuda/sim_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using kfxcuda::Allocation;
using kfxcuda::contextError;
using kfxcuda::device;
using kfxcuda::MemoryKind;
using kfxcuda::recordError;
using kfxcuda::SimDevice;

namespace {

// cudaMalloc's alignment guarantee; host allocations are page-aligned like pinned memory.
constexpr size_t deviceAlignment = 256;
constexpr size_t hostAlignment = 4096;

// Large device allocations start at one of sixteen offsets of deviceAlignment within a page, in turn. The
// allocator hands large blocks out at the same few places in their pages, so element i of a grid or pool
// array would mostly share its low twelve address bits with element i of the others: a kernel that adds to
// one array while it reads another at the same index (face sums and their weights) or copies one into
// another (the particle reorder) then has the processor hold its loads behind stores to unrelated
// addresses, and arrays walked side by side fall into the same cache sets. A GPU's memory has neither.
constexpr size_t kStaggeredFrom = size_t(64) << 10;
constexpr size_t kStaggerOffsets = hostAlignment / deviceAlignment;

void* alignedAllocation(size_t size, size_t alignment) {
    if (size > SIZE_MAX - alignment) return nullptr;
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// Device memory of size bytes: *block is what to free, the result where the allocation starts. With lock
// held.
void* deviceAllocation(SimDevice& sim, size_t size, void** block) {
    if (size < kStaggeredFrom) return *block = alignedAllocation(size, deviceAlignment);
    const size_t slack = hostAlignment - deviceAlignment;
    *block = size <= SIZE_MAX - slack ? alignedAllocation(size + slack, deviceAlignment) : nullptr;
    if (*block == nullptr) return nullptr;
    const size_t wanted = sim.staggeredAllocations++ % kStaggerOffsets * deviceAlignment;
    const size_t has = reinterpret_cast<std::uintptr_t>(*block) % hostAlignment;
    return static_cast<char*>(*block) + (wanted + hostAlignment - has) % hostAlignment;
}

void addLive(SimDevice& sim, void* address, void* block, size_t size, MemoryKind kind) {
    sim.allocations.emplace(reinterpret_cast<std::uintptr_t>(address), Allocation{size, kind, block});
    if (kind == MemoryKind::device) {
        ++sim.live.deviceCount;
        sim.live.deviceBytes += size;
        sim.live.peakDeviceBytes = std::max(sim.live.peakDeviceBytes, sim.live.deviceBytes);
    } else {
        ++sim.live.hostCount;
        sim.live.hostBytes += size;
    }
}

// Frees the allocation that starts at address: device memory when onDevice, else host memory. The memory
// is released even when the context is broken, so that cleanup after a device loss leaks nothing; the
// call still reports the context's error.
cudaError_t release(void* address, bool onDevice) {
    SimDevice& sim = device();
    if (!sim.present.load()) return recordError(cudaErrorNoDevice);
    cudaError_t result = cudaSuccess;
    if (address != nullptr) {
        std::lock_guard lock(sim.mutex);
        const auto it = sim.allocations.find(reinterpret_cast<std::uintptr_t>(address));
        if (it == sim.allocations.end() || (it->second.kind == MemoryKind::device) != onDevice) {
            result = cudaErrorInvalidValue;
        } else {
            size_t& count = onDevice ? sim.live.deviceCount : sim.live.hostCount;
            size_t& bytes = onDevice ? sim.live.deviceBytes : sim.live.hostBytes;
            --count;
            bytes -= it->second.size;
            std::free(it->second.block);
            sim.allocations.erase(it);
        }
    }
    const cudaError_t context = contextError();
    return recordError(context != cudaSuccess ? context : result);
}

// Whether [address, address + count) may be touched: inside one allocation when it starts in one (every
// allocation is reachable from kernels: device memory and, through unified addressing, host memory);
// anywhere when it does not and may be host memory.
bool rangeValid(const SimDevice& sim, const void* address, size_t count, bool mustBeAllocated) {
    const auto* found = sim.find(address);
    if (found == nullptr) return !mustBeAllocated;
    return count <= found->second.size - (reinterpret_cast<std::uintptr_t>(address) - found->first);
}

// A GPU fills and copies at the device's bandwidth, not one core's: fills and copies of a megabyte or more
// are cut into pieces the workers share, as a launch's blocks are.
constexpr size_t kSharedMoveBytes = size_t(1) << 20;
constexpr size_t kMovePieceBytes = size_t(256) << 10;

struct MovePieces {
    char* dst;
    const char* src; // null: fill with value
    int value;
    size_t count;
};

void movePieces(const void* arguments, const kfxcuda::BlockRange& range) {
    const MovePieces& move = *static_cast<const MovePieces*>(arguments);
    for (unsigned long long piece = range.firstBlock; piece < range.endBlock; ++piece) {
        const size_t first = size_t(piece) * kMovePieceBytes;
        const size_t bytes = std::min(kMovePieceBytes, move.count - first);
        if (move.src)
            std::memcpy(move.dst + first, move.src + first, bytes);
        else
            std::memset(move.dst + first, move.value, bytes);
    }
}

// Copies (src set) or fills count bytes at dst; ranges that overlap are moved on this thread.
void move(void* dst, const void* src, int value, size_t count) {
    const auto* from = static_cast<const char*>(src);
    auto* to = static_cast<char*>(dst);
    const bool overlapping = from && from < to + count && to < from + count;
    if (count < kSharedMoveBytes || overlapping) {
        if (from)
            std::memmove(to, from, count);
        else
            std::memset(to, value, count);
        return;
    }
    const MovePieces pieces{to, from, value, count};
    const unsigned long long blocks = (count + kMovePieceBytes - 1) / kMovePieceBytes;
    kfxcuda::runOnWorkers(
        movePieces, &pieces,
        kfxcuda::BlockRange{dim3(unsigned(blocks)), dim3(1), 0, blocks, nullptr, nullptr, false});
}

cudaError_t checkedCopy(void* dst, const void* src, size_t count, bool dstOnDevice, bool srcOnDevice) {
    if (count == 0) return cudaSuccess;
    if (dst == nullptr || src == nullptr) return cudaErrorInvalidValue;
    SimDevice& sim = device();
    {
        std::lock_guard lock(sim.mutex);
        if (!rangeValid(sim, dst, count, dstOnDevice) || !rangeValid(sim, src, count, srcOnDevice))
            return cudaErrorInvalidValue;
    }
    move(dst, src, 0, count);
    return cudaSuccess;
}

} // namespace

cudaError_t cudaMalloc(void** devPtr, size_t size) {
    if (devPtr == nullptr) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = contextError()) return recordError(error);
    *devPtr = nullptr;
    if (size == 0) return cudaSuccess;
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    if (sim.allocationsUntilFailure != 0 && --sim.allocationsUntilFailure == 0)
        return recordError(cudaErrorMemoryAllocation);
    if (size > sim.freeBytes()) return recordError(cudaErrorMemoryAllocation);
    void* block = nullptr;
    void* memory = deviceAllocation(sim, size, &block);
    if (memory == nullptr) return recordError(cudaErrorMemoryAllocation);
    kfxcuda::poisonNewAllocation(memory, size);
    addLive(sim, memory, block, size, MemoryKind::device);
    *devPtr = memory;
    return cudaSuccess;
}

cudaError_t cudaFree(void* devPtr) {
    return release(devPtr, true);
}

cudaError_t cudaMemset(void* devPtr, int value, size_t count) {
    if (const cudaError_t error = contextError()) return recordError(error);
    if (count == 0) return cudaSuccess;
    SimDevice& sim = device();
    {
        std::lock_guard lock(sim.mutex);
        if (devPtr == nullptr || !rangeValid(sim, devPtr, count, true))
            return recordError(cudaErrorInvalidValue);
    }
    move(devPtr, nullptr, value, count);
    return cudaSuccess;
}

cudaError_t cudaMemcpy(void* dst, const void* src, size_t count, cudaMemcpyKind kind) {
    if (const cudaError_t error = contextError()) return recordError(error);
    switch (kind) {
    case cudaMemcpyHostToHost:
    case cudaMemcpyDefault:
        return recordError(checkedCopy(dst, src, count, false, false));
    case cudaMemcpyHostToDevice:
        return recordError(checkedCopy(dst, src, count, true, false));
    case cudaMemcpyDeviceToHost:
        return recordError(checkedCopy(dst, src, count, false, true));
    case cudaMemcpyDeviceToDevice:
        return recordError(checkedCopy(dst, src, count, true, true));
    }
    return recordError(cudaErrorInvalidMemcpyDirection);
}

cudaError_t cudaMemGetInfo(size_t* free, size_t* total) {
    if (free == nullptr || total == nullptr) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = contextError()) return recordError(error);
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    *free = sim.freeBytes();
    *total = sim.totalBytes;
    return cudaSuccess;
}

cudaError_t cudaHostAlloc(void** pHost, size_t size, unsigned int flags) {
    constexpr unsigned int knownFlags =
        cudaHostAllocPortable | cudaHostAllocMapped | cudaHostAllocWriteCombined;
    if (pHost == nullptr || (flags & ~knownFlags) != 0) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = contextError()) return recordError(error);
    *pHost = nullptr;
    if (size == 0) return cudaSuccess;
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    if (sim.hostAllocationsUntilFailure != 0 && --sim.hostAllocationsUntilFailure == 0)
        return recordError(cudaErrorMemoryAllocation);
    void* memory = alignedAllocation(size, hostAlignment);
    if (memory == nullptr) return recordError(cudaErrorMemoryAllocation);
    kfxcuda::poisonNewAllocation(memory, size);
    addLive(sim, memory, memory, size,
            (flags & cudaHostAllocMapped) != 0 ? MemoryKind::hostMapped : MemoryKind::host);
    *pHost = memory;
    return cudaSuccess;
}

// Unified addressing: the device sees mapped host memory at its host address.
cudaError_t cudaHostGetDevicePointer(void** pDevice, void* pHost, unsigned int flags) {
    if (pDevice == nullptr || flags != 0) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = contextError()) return recordError(error);
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    const auto* found = sim.find(pHost);
    if (found == nullptr || found->second.kind != MemoryKind::hostMapped)
        return recordError(cudaErrorInvalidValue);
    *pDevice = pHost;
    return cudaSuccess;
}

cudaError_t cudaFreeHost(void* ptr) {
    return release(ptr, false);
}

namespace kfxcuda {

namespace {
bool symbolRangeValid(size_t symbolSize, size_t count, size_t offset) {
    return offset <= symbolSize && count <= symbolSize - offset;
}
} // namespace

cudaError_t copyToSymbol(void* symbol, size_t symbolSize, const void* src, size_t count, size_t offset,
                         cudaMemcpyKind kind) {
    if (const cudaError_t error = contextError()) return recordError(error);
    if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault)
        return recordError(cudaErrorInvalidMemcpyDirection);
    if (!symbolRangeValid(symbolSize, count, offset)) return recordError(cudaErrorInvalidValue);
    return recordError(checkedCopy(static_cast<char*>(symbol) + offset, src, count, false,
                                   kind == cudaMemcpyDeviceToDevice));
}

cudaError_t copyFromSymbol(void* dst, const void* symbol, size_t symbolSize, size_t count, size_t offset,
                           cudaMemcpyKind kind) {
    if (const cudaError_t error = contextError()) return recordError(error);
    if (kind != cudaMemcpyDeviceToHost && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault)
        return recordError(cudaErrorInvalidMemcpyDirection);
    if (!symbolRangeValid(symbolSize, count, offset)) return recordError(cudaErrorInvalidValue);
    return recordError(checkedCopy(dst, static_cast<const char*>(symbol) + offset, count,
                                   kind == cudaMemcpyDeviceToDevice, false));
}

} // namespace kfxcuda
