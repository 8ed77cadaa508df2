// Per-element work of kSmoothCells and kDiffuseF: one smoothing sweep of a cell field (the particle density)
// or one viscosity sweep of a face field over liquid faces, with an optional yield dead zone.
#pragma once

#include "solver/core/grid_layout.cuh"

namespace FluidCuda {

// Mean of the in-range neighbours of element e at f; with cellCount, only of the faces of the component
// beside a cell holding particles. False when there is none.
__device__ __forceinline__ bool neighbourMean(const float* source, int3 dims, int3 f, long long e,
                                              const std::int32_t* cellCount, const GridP& g, int component,
                                              float& mean) {
    float sum = 0.0f;
    int neighbours = 0;
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, f, e, n);
        if (other < 0 || (cellCount && !faceNextToCount(g, cellCount, component, coordsIn(dims, other), 1)))
            continue;
        sum += source[other];
        ++neighbours;
    }
    if (neighbours) mean = sum / neighbours;
    return neighbours > 0;
}

// Smoothing: the value moves by weight towards the mean of its neighbours.
__device__ __forceinline__ float smoothedTowards(float self, float mean, float weight) {
    return self + weight * (mean - self);
}

// The smoothing of element e towards its in-grid neighbours; alone, it stays.
__device__ __forceinline__ float smoothedCell(const float* source, int3 dims, long long e, float weight,
                                              const GridP& g) {
    const float self = source[e];
    float mean;
    return neighbourMean(source, dims, coordsIn(dims, e), e, nullptr, g, 0, mean)
               ? smoothedTowards(self, mean, weight)
               : self;
}

// Viscosity: a liquid face (next to a cell holding particles) moves by weight towards the mean of its
// liquid neighbour faces; a difference within the yield stays put, a larger one loses the yield first.
__device__ __forceinline__ float diffusedFace(const float* source, int3 dims, long long e, float weight,
                                              const std::int32_t* cellCount, const GridP& g, int component,
                                              float yield) {
    const float self = source[e];
    const int3 f = coordsIn(dims, e);
    float mean;
    if (!faceNextToCount(g, cellCount, component, f, 1) ||
        !neighbourMean(source, dims, f, e, cellCount, g, component, mean))
        return self;
    float d = mean - self;
    if (yield > 0.0f) {
        if (fabsf(d) <= yield) return self;
        d -= d > 0.0f ? yield : -yield;
    }
    return self + weight * d;
}

} // namespace FluidCuda
