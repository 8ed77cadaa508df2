// Which build of the kernels' block loops a launch runs: the processor's highest supported level, found once
// when the layer is loaded, unless a test or benchmark asks for a lower one.
#include "platform/cuda/block_loop_level.h"

#include "platform/cuda/kfx_cuda.h"
#include "platform/cuda/kfx_sim_device.h"

#include <algorithm>
#include <atomic>

namespace kfxcuda {
namespace {

int detectedLevel() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return blockLoopAvx512;
    if (__builtin_cpu_supports("x86-64-v3")) return blockLoopAvx2;
#endif
    return blockLoopBaseline;
}

const int supported = detectedLevel();
std::atomic<int> current{supported};

} // namespace

int activeBlockLoopLevel() {
    return current.load(std::memory_order_relaxed);
}

} // namespace kfxcuda

namespace kfxsim {

void setBlockLoopLevel(int level) {
    kfxcuda::current.store(level < 0 ? kfxcuda::supported : std::min(level, kfxcuda::supported));
}

int blockLoopLevel() {
    return kfxcuda::activeBlockLoopLevel();
}

int supportedBlockLoopLevel() {
    return kfxcuda::supported;
}

} // namespace kfxsim
