// Events of the CPU execution layer: time stamps from a steady clock. Launches are synchronous, so a
// recorded event is complete at once and the time between two is the host time between the records.
#include "platform/cuda/sim_device.h"

using kfxcuda::contextError;
using kfxcuda::device;
using kfxcuda::recordError;
using kfxcuda::SimDevice;

namespace {
// With the lock held: unknown or destroyed handles are refused rather than dereferenced.
bool known(const SimDevice& sim, cudaEvent_t event) {
    return sim.events.count(event) != 0;
}
} // namespace

cudaError_t cudaEventCreate(cudaEvent_t* event) {
    if (event == nullptr) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = contextError()) return recordError(error);
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    *event = *sim.events.insert(new KfxEvent).first;
    return cudaSuccess;
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream) {
    if (const cudaError_t error = contextError()) return recordError(error);
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    if (!known(sim, event) || stream != nullptr) return recordError(cudaErrorInvalidResourceHandle);
    event->recorded = true;
    event->time = std::chrono::steady_clock::now();
    return cudaSuccess;
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
    if (const cudaError_t error = contextError()) return recordError(error);
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    return known(sim, event) ? cudaSuccess : recordError(cudaErrorInvalidResourceHandle);
}

cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end) {
    if (ms == nullptr) return recordError(cudaErrorInvalidValue);
    if (const cudaError_t error = contextError()) return recordError(error);
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    if (!known(sim, start) || !known(sim, end) || !start->recorded || !end->recorded)
        return recordError(cudaErrorInvalidResourceHandle);
    *ms = std::chrono::duration<float, std::milli>(end->time - start->time).count();
    return cudaSuccess;
}

// Like cudaFree, destroying works in a broken context (cleanup leaks nothing) and reports its error.
cudaError_t cudaEventDestroy(cudaEvent_t event) {
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    if (sim.events.erase(event) == 0) return recordError(cudaErrorInvalidResourceHandle);
    delete event;
    return recordError(contextError());
}
