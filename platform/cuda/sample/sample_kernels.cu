// Kernels of the execution layer's sample: one thread per element in 1-D blocks of 256 (16×16 in 2-D).
// Out-of-range threads still take part in the block reductions with a neutral term.
#include "platform/cuda/sample/sample_kernels.h"

#include <cfloat>

namespace kfxsample {
namespace {

constexpr int blockSize = 256;
constexpr int tileSize = 16;

__constant__ float classWeights[4];

__device__ __forceinline__ long long globalIndex() {
    return static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
}

unsigned int blocksFor(long long count) {
    return static_cast<unsigned int>((count + blockSize - 1) / blockSize);
}

__global__ void sumKernel(const double* values, long long count, double* total) {
    const long long i = globalIndex();
    kfxBlockAdd(total, i < count ? values[i] : 0.0);
}

__global__ void maxKernel(const float* values, long long count, float* maximum) {
    const long long i = globalIndex();
    kfxBlockMax(maximum, i < count ? values[i] : -FLT_MAX);
}

__global__ void appendKernel(const float* values, long long count, float threshold, long long* indices,
                             unsigned long long* appended) {
    const long long i = globalIndex();
    if (i >= count || !(values[i] > threshold)) return;
    indices[atomicAdd(appended, 1ull)] = i;
}

__global__ void weighKernel(const int* classes, long long count, float* weighted) {
    const long long i = globalIndex();
    if (i < count) weighted[i] = classWeights[classes[i] & 3];
}

__global__ void visitKernel(int* hits, int width, int height, unsigned long long* cells) {
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    const bool inside = x < width && y < height;
    if (inside) atomicAdd(&hits[static_cast<long long>(y) * width + x], 1);
    kfxBlockAdd(cells, inside ? 1ull : 0ull);
}

} // namespace

cudaError_t sumValues(const double* values, long long count, double* total) {
    KFX_LAUNCH(sumKernel, blocksFor(count), blockSize)(values, count, total);
    return cudaGetLastError();
}

cudaError_t maxValues(const float* values, long long count, float* maximum) {
    KFX_LAUNCH(maxKernel, blocksFor(count), blockSize)(values, count, maximum);
    return cudaGetLastError();
}

cudaError_t appendAbove(const float* values, long long count, float threshold, long long* indices,
                        unsigned long long* appended) {
    KFX_LAUNCH(appendKernel, blocksFor(count), blockSize)(values, count, threshold, indices, appended);
    return cudaGetLastError();
}

cudaError_t setClassWeights(const float weights[4]) {
    return cudaMemcpyToSymbol(classWeights, weights, sizeof(classWeights));
}

cudaError_t weighClasses(const int* classes, long long count, float* weighted) {
    KFX_LAUNCH(weighKernel, blocksFor(count), blockSize)(classes, count, weighted);
    return cudaGetLastError();
}

cudaError_t visitField(int* hits, int width, int height, unsigned long long* cells) {
    const dim3 tiles((width + tileSize - 1) / tileSize, (height + tileSize - 1) / tileSize);
    KFX_LAUNCH(visitKernel, tiles, dim3(tileSize, tileSize))(hits, width, height, cells);
    return cudaGetLastError();
}

} // namespace kfxsample
