// Float sums that must not depend on which block finishes first: each block's total goes, through
// kfxBlockPartial, into a word of its own (a row of one word per block for each term, zeroed beforehand), and
// sumBlockPartials (solver/core/block_partials.h) adds each row in block order afterwards.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda {

// The running block's word in the row of `term`.
__device__ __forceinline__ double* blockPartial(double* partials, int term) {
    return partials + static_cast<long long>(term) * gridDim.x + blockIdx.x;
}

} // namespace FluidCuda
