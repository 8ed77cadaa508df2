// A small kernel file that uses the execution layer's whole surface: block reductions, an atomic
// append, a constant table, a 2-D launch. Built in both flavours; the layer's tests run it.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace kfxsample {

// Each adds into *total / raises *maximum (device words the caller initialised) and returns the launch error.
cudaError_t sumValues(const double* values, long long count, double* total);
cudaError_t maxValues(const float* values, long long count, float* maximum);
// Appends the index of every value above threshold to indices (capacity count) and counts them in *appended.
cudaError_t appendAbove(const float* values, long long count, float threshold, long long* indices,
                        unsigned long long* appended);
// weighted[i] = weight of classes[i] & 3, from the table set by setClassWeights.
cudaError_t setClassWeights(const float weights[4]);
cudaError_t weighClasses(const int* classes, long long count, float* weighted);
// Over a width × height field in 16×16 blocks: hits[y * width + x] += 1 per cell, and *cells += the
// number of cells visited, summed per block.
cudaError_t visitField(int* hits, int width, int height, unsigned long long* cells);

} // namespace kfxsample
