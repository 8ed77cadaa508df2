// The chunk a thread of a counting or writing pass of layOutInChunks takes.
#pragma once

#include "surface/mesher/chunk_layout.h"

namespace FluidCuda {

// The elements [begin, end) of this thread's chunk in a launch over `count` elements from `first`; false
// when the thread has none.
__device__ __forceinline__ bool chunkOfThread(long long first, long long count, long long& begin,
                                              long long& end) {
    const long long offset = threadIndex() * kChunkElements;
    if (offset >= count) return false;
    begin = first + offset;
    end = first + (count - offset < kChunkElements ? count : offset + kChunkElements);
    return true;
}

} // namespace FluidCuda
