// The ledger behind deviceAlloc and deviceFree. Arrays are made and freed from the host threads that step,
// read back and report, so the table takes a lock; it is touched once per allocation, never per element.
#include "solver/core/device_ledger.h"

#include <mutex>
#include <unordered_map>

namespace FluidCuda {
namespace {

struct DeviceLedger {
    std::mutex mutex;
    std::unordered_map<const void*, std::size_t> arrays;
    std::size_t bytes = 0;
};

DeviceLedger& ledger() {
    static DeviceLedger instance;
    return instance;
}

} // namespace

void noteDeviceAllocation(const void* address, std::size_t bytes) {
    DeviceLedger& l = ledger();
    std::lock_guard lock(l.mutex);
    auto [entry, added] = l.arrays.try_emplace(address, bytes);
    if (!added) {
        l.bytes -= entry->second;
        entry->second = bytes;
    }
    l.bytes += bytes;
}

void noteDeviceRelease(const void* address) {
    DeviceLedger& l = ledger();
    std::lock_guard lock(l.mutex);
    const auto entry = l.arrays.find(address);
    if (entry == l.arrays.end()) return;
    l.bytes -= entry->second;
    l.arrays.erase(entry);
}

std::size_t deviceBytesHeld() {
    DeviceLedger& l = ledger();
    std::lock_guard lock(l.mutex);
    return l.bytes;
}

std::size_t deviceBytesOf(const void* address) {
    if (!address) return 0;
    DeviceLedger& l = ledger();
    std::lock_guard lock(l.mutex);
    const auto entry = l.arrays.find(address);
    return entry == l.arrays.end() ? 0 : entry->second;
}

} // namespace FluidCuda
