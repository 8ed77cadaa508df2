// Outputs laid out in the order of the elements that make them, with no atomic: each thread takes
// kChunkElements consecutive elements; a counting pass gives each chunk's outputs, their scan each chunk's
// first output, and a writing pass writes every chunk's outputs from there. The layout is then the same
// however the device's threads ran. The active-cell list and the march's triangles are laid out so.
#pragma once

#include "solver/core/launch.h"

#include <cstdint>
#include <functional>

namespace FluidCuda {

// Elements one thread of a counting or writing pass takes.
constexpr int kChunkElements = 32;

// Threads of a pass over `elements` elements.
inline long long chunksOf(long long elements) {
    return (elements + kChunkElements - 1) / kChunkElements;
}

// A pass's blocks (of a warp: a list of a few thousand cells must still make a block for every worker).
inline unsigned chunkBlocks(long long elements) {
    return warpBlocksFor(elements, kChunkElements);
}

// countChunks(first, elements, counts) launches the counting pass over elements [first, first + elements):
// counts[c] for chunk c, elements first + c kChunkElements on. writeChunks(first, elements, chunkStart,
// base) launches the writing pass over them: chunk c's outputs from base + chunkStart[c] on. The elements
// go in launches of at most 64,000,000, each laid out after the ones before. Returns the outputs in all,
// or -1 when the device refused the scratch or the read of a launch's total.
long long
layOutInChunks(long long count, const std::function<void(long long, long long, std::int32_t*)>& countChunks,
               const std::function<void(long long, long long, const std::int32_t*, long long)>& writeChunks);

} // namespace FluidCuda
