// Which shape a pass launches in. A card runs every pass one thread per element in blocks of 256: a
// thread's registers and stack stay small, so a multiprocessor keeps enough warps to hide memory latency.
// The CPU layer also carries, for a few hot passes, a lane-shaped variant that gives one thread a run or a
// row of elements side by side for the processor's vector units and caches (files *_lanes.cu and kernels
// instantiated with a run longer than one). Such a variant is the CPU layer's tuning, as a library keeps its
// per-target tuning policies apart from its algorithms: it exists only where KFX_LANE_SHAPES is set (never
// in device code), each pass picks its shape in one place, its host wrapper, and both shapes call the same
// per-element rule. The CPU layer runs the card's shapes when asked (KFX_GPU_SHAPES=1, kfxsim::setGpuShapes):
// CI proves the card's kernels under shuffled order and poisoned memory that way.
#pragma once

#include "solver/core/launch.h"

#include <type_traits>

#if !defined(KFX_CUDA)
#define KFX_LANE_SHAPES 1
#endif

namespace FluidCuda {

#if KFX_LANE_SHAPES
// Whether this launch takes the pass's lane-shaped variant.
inline bool laneShapes() {
    return !kfxcuda::gpuShapes();
}

// Passes whose thread does the work of a run of elements (particles, cells) go in blocks of a warp: in
// blocks of 256, the few tens of thousands of particles of a small scene made two or three blocks, and no
// more workers than blocks ran them. The blocks for `elements` elements, `perThread` to a thread.
constexpr int kWarpBlockThreads = 32;

inline unsigned warpBlocksFor(long long elements, int perThread) {
    const long long threads = (elements + perThread - 1) / perThread;
    return static_cast<unsigned>((threads + kWarpBlockThreads - 1) / kWarpBlockThreads);
}
#endif

// Where each element gives a block total's term, a lane-shaped thread takes a run of kBlockTotalRun elements
// and gives one: on the CPU a block total costs more than most elements' own work.
constexpr int kBlockTotalRun = 16;

// A pass whose kernel takes its run length as a template argument, Run elements a thread (runEnd):
// launch(run, blocks, threads) with run a std::integral_constant of laneRun where the CPU layer runs lanes,
// of 1 (one thread per element, blocks of 256) otherwise. The kernel is the same per-element rule in a loop.
template <int LaneRun, class Launch> void launchRuns(long long elements, Launch launch) {
#if KFX_LANE_SHAPES
    if (laneShapes()) {
        launch(std::integral_constant<int, LaneRun>{}, warpBlocksFor(elements, LaneRun), kWarpBlockThreads);
        return;
    }
#endif
    launch(std::integral_constant<int, 1>{}, blocksFor(elements), kBlockThreads);
}

// The same for a pass in the run shape of launch.h (runElement): launch(run, blocks), in blocks of
// kBlockThreads, over the rows of `layers` layers of an array of dims, a run of laneRun elements along x a
// thread where the CPU layer runs lanes and of one otherwise.
template <int LaneRun, class Launch> void launchRowRuns(int3 dims, int layers, Launch launch) {
#if KFX_LANE_SHAPES
    if (laneShapes()) {
        launch(std::integral_constant<int, LaneRun>{}, runBlocksFor(dims, layers, LaneRun));
        return;
    }
#endif
    launch(std::integral_constant<int, 1>{}, runBlocksFor(dims, layers, 1));
}

} // namespace FluidCuda
