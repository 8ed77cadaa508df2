// Outputs laid out in the order of the elements that make them, with no atomic: each thread takes a chunk of
// consecutive elements (one on a card, kChunkElements in the CPU layer's lanes); a counting pass gives each
// chunk's outputs, their scan each chunk's first output, and a writing pass writes every chunk's outputs from
// there. The layout is then the same however the device's threads ran. The active-cell list and the march's
// triangles are laid out so.
#pragma once

#include "solver/core/launch_shape.h"

#include <cstdint>
#include <functional>

namespace FluidCuda {

// Elements one lane-shaped thread of a counting or writing pass takes.
constexpr int kChunkElements = 32;

// Elements a thread of this launch's counting and writing passes takes: the chunk length their kernels take
// as a template argument (launchChunks).
inline int chunkElements() {
#if KFX_LANE_SHAPES
    if (laneShapes()) return kChunkElements;
#endif
    return 1;
}

// Threads of a pass over `elements` elements.
inline long long chunksOf(long long elements) {
    return (elements + chunkElements() - 1) / chunkElements();
}

// launch(chunk, blocks, threads) of a counting or writing pass over `elements` elements: chunk is a
// std::integral_constant of chunkElements(), the kernel's template argument (launch_shape.h).
template <class Launch> void launchChunks(long long elements, Launch launch) {
    launchRuns<kChunkElements>(elements, launch);
}

// countChunks(first, elements, counts) launches the counting pass over elements [first, first + elements):
// counts[c] for chunk c, elements first + c chunkElements() on. writeChunks(first, elements, chunkStart,
// base) launches the writing pass over them: chunk c's outputs from base + chunkStart[c] on. The elements
// go in launches of at most 2,000,000 chunks, each laid out after the ones before. Returns the outputs in
// all, or -1 when the device refused the scratch or the read of a launch's total.
long long
layOutInChunks(long long count, const std::function<void(long long, long long, std::int32_t*)>& countChunks,
               const std::function<void(long long, long long, const std::int32_t*, long long)>& writeChunks);

} // namespace FluidCuda
