// The sparse mesher's trace: with KFX_SPTRACE set, each step of a pass logs its figures with the free device
// memory and the device's state after synchronising, to find which step a failing or slow pass stops in.
#include "surface/sparse/sparse_stages.h"

#include "solver/core/event_log.h"

#include "platform/cuda/kfx_cuda.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace FluidCuda {

bool sparseTraceRequested(const char* value) {
    if (!value) return false;
    const std::size_t length = strnlen(value, 8);
    return length >= 1 && length <= 7 && value[0] != '0';
}

void logSparseTrace(const char* step, long long a, long long b, double c) {
    const cudaError_t synchronised = cudaDeviceSynchronize();
    // Peeked, not taken: the pass's own check at its end must still see a pending error.
    const cudaError_t pending = cudaPeekAtLastError();
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) != cudaSuccess) freeBytes = 0;
    logEvent(kEventError, "sptrace", "%s a=%lld b=%lld c=%.3f free=%zuMB sync=%s last=%s", step, a, b, c,
             freeBytes >> 20, cudaGetErrorString(synchronised), cudaGetErrorString(pending));
}

void traceSparseMesher(const char* step, long long a, long long b, double c) {
    static const bool enabled = sparseTraceRequested(std::getenv("KFX_SPTRACE"));
    if (enabled) logSparseTrace(step, a, b, c);
}

} // namespace FluidCuda
