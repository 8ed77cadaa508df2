// kDefFStat: block sums of the determinant count, non-finite count and sum, and block maxima of the
// clamped determinant and of its negation, read back once per frame.
#include "solver/g2p/deformation_stats.h"

#include "solver/g2p/deformation_stats.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/launch.h"

#include <cfloat>
#include <cmath>

namespace FluidCuda {

__global__ void kDefFStat(const float* deformation, int live, DeformationStatWords* words) {
    const long long t = threadIndex();
    unsigned int finite = 0, nonFinite = 0;
    double det = 0.0;
    float clamped = -FLT_MAX, negated = -FLT_MAX;
    if (t < live && carriesDeformation(deformation + 12 * t)) {
        const float d = determinant3(deformation + 12 * t);
        if (fabsf(d) <= FLT_MAX) {
            finite = 1;
            det = d;
            clamped = fmaxf(d, 0.0f);
            negated = -clamped;
        } else {
            nonFinite = 1;
        }
    }
    kfxBlockAdd(&words->count, finite);
    kfxBlockAdd(&words->nonFinite, nonFinite);
    kfxBlockAdd(&words->sum, det);
    kfxBlockMax(&words->max, clamped);
    kfxBlockMax(&words->negatedMin, negated);
}

void measureDeformationStats(SolverState& s) {
    SolverStatistics& stats = s.stats;
    stats.deformationCount = stats.deformationNonFinite = 0;
    stats.deformationMean = stats.deformationMin = stats.deformationMax = 0.0f;
    const ParticlePool& pool = s.pool;
    if (!pool.deformationValid || pool.live <= 0) return;
    if (!s.words.deformationStats && deviceAlloc(s.words.deformationStats, 1) != cudaSuccess) {
        cudaGetLastError();
        return;
    }
    DeformationStatWords words{0, 0, 0.0, -FLT_MAX, 0.0f};
    if (cudaMemcpy(s.words.deformationStats, &words, sizeof words, cudaMemcpyHostToDevice) != cudaSuccess)
        return;
    KFX_LAUNCH(kDefFStat, blocksFor(pool.live), kBlockThreads)
    (pool.deformation, pool.live, s.words.deformationStats);
    if (cudaMemcpy(&words, s.words.deformationStats, sizeof words, cudaMemcpyDeviceToHost) != cudaSuccess)
        return;
    stats.deformationCount = static_cast<int>(words.count);
    stats.deformationNonFinite = static_cast<int>(words.nonFinite);
    if (words.count > 0) {
        stats.deformationMean = static_cast<float>(words.sum / words.count);
        stats.deformationMin = -words.negatedMin;
        stats.deformationMax = words.max;
    }
}

} // namespace FluidCuda
