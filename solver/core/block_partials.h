// The host side of block-ordered sums (solver/core/block_partials.cuh).
#pragma once

namespace FluidCuda {

// Adds each of `terms` rows of `blocks` per-block words in block order into sums[term], one thread a term.
void sumBlockPartials(const double* partials, long long blocks, int terms, double* sums);

} // namespace FluidCuda
