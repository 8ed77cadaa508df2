// The chunk a thread of a counting or writing pass of layOutInChunks takes.
#pragma once

#include "surface/mesher/chunk_layout.h"

namespace FluidCuda {

// The elements [begin, end) of this thread's chunk of Chunk elements in a launch over `count` elements from
// `first`; false when the thread has none.
template <int Chunk>
__device__ __forceinline__ bool chunkOfThread(long long first, long long count, long long& begin,
                                              long long& end) {
    const long long offset = threadIndex() * Chunk;
    if (offset >= count) return false;
    begin = first + offset;
    end = first + (count - offset < Chunk ? count : offset + Chunk);
    return true;
}

// A counting pass's thread for a list of elements: how many of its chunk's elements `wanted` takes.
template <int Chunk, class Wanted>
__device__ __forceinline__ void countWantedInChunk(long long first, long long count,
                                                   std::int32_t* chunkCounts, Wanted wanted) {
    long long begin, end;
    if (!chunkOfThread<Chunk>(first, count, begin, end)) return;
    std::int32_t taken = 0;
    for (long long element = begin; element < end; ++element)
        taken += wanted(element) ? 1 : 0;
    chunkCounts[threadIndex()] = taken;
}

// The writing pass's thread: its chunk's elements that `wanted` takes, listed in order from its chunk's first
// output on (those at `capacity` or beyond left out). A chunk with nothing to list is not looked at again.
template <int Chunk, class Wanted>
__device__ __forceinline__ void listWantedInChunk(long long first, long long count,
                                                  const std::int32_t* chunkStart, long long base,
                                                  std::int32_t* list, long long capacity, Wanted wanted) {
    long long begin, end;
    if (!chunkOfThread<Chunk>(first, count, begin, end) ||
        chunkStart[threadIndex()] == chunkStart[threadIndex() + 1])
        return;
    long long entry = base + chunkStart[threadIndex()];
    for (long long element = begin; element < end; ++element)
        if (wanted(element)) {
            if (entry < capacity) list[entry] = static_cast<std::int32_t>(element);
            ++entry;
        }
}

} // namespace FluidCuda
