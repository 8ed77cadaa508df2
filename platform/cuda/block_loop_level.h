// The instruction-set level of the block loops launches run at (kfxcuda::BlockLoopLevel).
#pragma once

namespace kfxcuda {

int activeBlockLoopLevel();

} // namespace kfxcuda
