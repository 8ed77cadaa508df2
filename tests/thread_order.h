// Tests that a pass gives the same bits whatever order threads run in put the CPU layer on a number of
// workers and run its blocks and threads in order or in an order shuffled by a seed, as the GPU-fault mode
// does; its other checks stay as they were.
#pragma once

#include "platform/cuda/kfx_sim_device.h"

namespace testorder {

inline void runThreadsOn(int workers, bool shuffled, unsigned long long seed) {
    kfxsim::setCpuThreads(workers);
    kfxsim::GpuFaults faults = kfxsim::gpuFaults();
    faults.shuffleOrder = shuffled;
    faults.seed = seed;
    kfxsim::setGpuFaults(faults);
}

} // namespace testorder
