// OrderedAppend's arrays, scan and closing step (solver/pool/ordered_append.h).
#include "solver/pool/ordered_append.h"

#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/exclusive_scan.h"
#include "solver/core/launch.h"

#include <climits>

namespace FluidCuda {

// After the writing launch: the counter holds every particle asked for after base, and the ids move past
// those that found a slot.
__global__ void kFinishOrderedAppend(const std::int32_t* total, int base, int capacity, std::int32_t* counter,
                                     std::int32_t* nextId) {
    if (threadIndex() != 0) return;
    *counter = base + *total;
    if (nextId) *nextId += max(min(*total, capacity - base), 0);
}

namespace {

// spare when it holds count values, else a new array kept in owned.
std::int32_t* borrowOrAllocate(std::int32_t* spare, long long spareCount, long long count,
                               std::int32_t*& owned) {
    if (spare && spareCount >= count) return spare;
    return deviceAlloc(owned, count) == cudaSuccess ? owned : nullptr;
}

} // namespace

OrderedAppend::OrderedAppend(long long candidates, const SpareInts& spare) : candidates_(candidates) {
    if (candidates <= 0 || candidates >= INT32_MAX) return;
    wanted_ = borrowOrAllocate(spare.wanted, spare.wantedCount, candidates, owned_[0]);
    start_ = wanted_ ? borrowOrAllocate(spare.start, spare.startCount, candidates + 1, owned_[1]) : nullptr;
    // At least one scratch value, so that a ready append always has all its arrays.
    scratch_ = start_ ? borrowOrAllocate(spare.scratch, spare.scratchCount, scanScratchCount(candidates) + 1,
                                         owned_[2])
                      : nullptr;
    ready_ = scratch_ != nullptr;
    if (!ready_) cudaGetLastError();
}

OrderedAppend::~OrderedAppend() {
    for (std::int32_t*& array : owned_)
        deviceFree(array);
}

bool OrderedAppend::presetCounter(std::int32_t* counter, int base) {
    return counter && copyToDevice(counter, &base, sizeof base);
}

bool OrderedAppend::clearWanted() {
    if (deviceZero(wanted_, candidates_) == cudaSuccess) return true;
    cudaGetLastError();
    return false;
}

void OrderedAppend::scanWanted() {
    scanExclusive(wanted_, candidates_, start_, scratch_);
}

void OrderedAppend::finish(int base, const AppendTarget& target) {
    KFX_LAUNCH(kFinishOrderedAppend, 1, 1)
    (start_ + candidates_, base, target.capacity, target.counter, target.nextId);
    cudaDeviceSynchronize();
}

} // namespace FluidCuda
