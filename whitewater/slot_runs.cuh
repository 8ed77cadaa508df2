// Lists and births in element order, built side by side: a thread looks at a run of consecutive elements
// (slots of the pool, liquid particles), first counting what it keeps, then, once an exclusive scan of the
// runs' counts has given each run its first entry, writing what it keeps from there. No entry depends on the
// order threads ran in, so a step lists the same slots and gives the same births on every run.
#pragma once

#include "solver/core/launch.h"

#include <cstdint>

namespace FluidCuda::whitewater {

// The runs of perThread elements that cover `count` (the host sizes the run arrays by it, the kernels bound
// their threads).
__host__ __device__ inline long long runsFor(long long count, int perThread) {
    return (count + perThread - 1) / perThread;
}

// The elements of `run` (perThread consecutive ones, below end) for which keep(element) holds.
template <int PerThread, class Keep>
__device__ __forceinline__ std::int32_t countKeptInRun(long long run, long long end, Keep keep) {
    const long long first = run * PerThread;
    std::int32_t kept = 0;
    for (long long element = first; element < runEnd(first, end, PerThread); ++element)
        kept += keep(element) ? 1 : 0;
    return kept;
}

// write(entry, element) for the kept elements of `run` in order, entries from `entry` on, those below
// capacity only.
template <int PerThread, class Keep, class Write>
__device__ __forceinline__ void writeKeptInRun(long long run, long long end, long long entry,
                                               long long capacity, Keep keep, Write write) {
    const long long first = run * PerThread;
    for (long long element = first; element < runEnd(first, end, PerThread) && entry < capacity; ++element)
        if (keep(element)) write(entry++, element);
}

} // namespace FluidCuda::whitewater
