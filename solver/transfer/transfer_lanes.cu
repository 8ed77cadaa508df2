// kSplatBlocksOfColour, the CPU layer's shape of the splat of a pool sorted by cell: a thread a block of
// cells of one colour, which owns every face its particles reach.
#include "solver/transfer/transfer_lanes.h"

#include "solver/core/launch.h"
#include "solver/transfer/transfer_lanes.cuh"

namespace FluidCuda {

__global__ void kSplatBlocksOfColour(SortedSplat in, BlockColour colour) {
    const long long t = threadIndex();
    if (t < blocksIn(colour)) splatBlockOfColour(in, colour, t);
}

void splatSortedInLanes(const SortedSplat& in) {
    launchInColours(in.grid, kSplatBlock, kSplatColourThreads,
                    [&](const BlockColour& blocks, unsigned launchBlocks) {
                        KFX_LAUNCH(kSplatBlocksOfColour, launchBlocks, kSplatColourThreads)(in, blocks);
                    });
}

} // namespace FluidCuda
