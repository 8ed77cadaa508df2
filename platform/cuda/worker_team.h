// The persistent worker threads of the CPU execution layer. A launch posts its chunks of blocks, wakes the
// workers and takes a share of the chunks on the calling thread; idle workers spin briefly before sleeping.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace kfxcuda {

// Runs chunks [0, chunkCount) of a launch on the calling thread and up to helperCount workers; chunk c is
// the c-th of chunkCount contiguous, near-equal runs of the blocks in whole. Returns when every chunk has
// run. Launches from several host threads take turns.
struct ChunkedLaunch {
    BlockRunner run;
    const void* arguments;
    BlockRange whole;
    unsigned long long chunkCount;
};
void runOnTeam(const ChunkedLaunch& launch, int helperCount);

// True on the team's own worker threads.
bool onTeamThread();

} // namespace kfxcuda
