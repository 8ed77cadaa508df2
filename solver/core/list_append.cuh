// Lists built by many threads at once: each thread looks at a run of consecutive elements and the ones it
// keeps take their entries with one atomic. An atomic per kept element, every worker contending for the one
// counter, was most of the time of each pass that listed that way. A thread's entries keep its elements'
// order, so threads that run in order (one worker) list in element order.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda {

// Elements first..first + PerThread - 1, below end, for which keep(element) holds, appended at *counter:
// write(entry, element) for each whose entry is below capacity. The counter goes up by all kept, so it may
// pass the capacity and tell how many entries were wanted.
template <int PerThread, class Keep, class Write>
__device__ __forceinline__ void appendKept(long long first, long long end, int* counter, long long capacity,
                                           Keep keep, Write write) {
    long long kept[PerThread];
    int found = 0;
    for (int k = 0; k < PerThread && first + k < end; ++k)
        if (keep(first + k)) kept[found++] = first + k;
    if (found == 0) return;
    const long long entry = atomicAdd(counter, found);
    for (int n = 0; n < found; ++n)
        if (entry + n < capacity) write(entry + n, kept[n]);
}

} // namespace FluidCuda
