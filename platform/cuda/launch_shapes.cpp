// Launch shapes: whether the passes run in the card's shapes or in the CPU layer's lane-shaped variants.
// Tests and CI's GPU-fault stage run the card's, so that the kernels a card runs are the ones proven here.
#include "platform/cuda/kfx_sim_device.h"
#include "platform/cuda/sim_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kfxcuda {

void applyEnvironmentLaunchShapes(SimDevice& sim) {
    const char* text = std::getenv("KFX_GPU_SHAPES");
    bool on = false;
    if (text != nullptr && *text != '\0') {
        if (std::strcmp(text, "1") == 0)
            on = true;
        else if (std::strcmp(text, "0") != 0)
            std::fprintf(stderr, "KFX_GPU_SHAPES: ignoring '%s' (expected 0 or 1)\n", text);
    }
    sim.gpuShapes.store(on);
}

bool gpuShapes() {
    return device().gpuShapes.load(std::memory_order_relaxed);
}

} // namespace kfxcuda

namespace kfxsim {

void setGpuShapes(bool on) {
    kfxcuda::device().gpuShapes.store(on);
}

} // namespace kfxsim
