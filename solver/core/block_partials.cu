// kSumBlockPartials: the rows of per-block words of block-ordered sums, each added in block order.
#include "solver/core/block_partials.h"

#include "solver/core/launch.h"

namespace FluidCuda {

__global__ void kSumBlockPartials(const double* partials, long long blocks, int terms, double* sums) {
    const long long term = threadIndex();
    if (term >= terms) return;
    const double* row = partials + term * blocks;
    double sum = 0.0;
    for (long long b = 0; b < blocks; ++b)
        sum += row[b];
    sums[term] = sum;
}

void sumBlockPartials(const double* partials, long long blocks, int terms, double* sums) {
    if (terms > 0)
        KFX_LAUNCH(kSumBlockPartials, blocksFor(terms), kBlockThreads)(partials, blocks, terms, sums);
}

} // namespace FluidCuda
