// Transfer kernels: clears and scales of grid arrays, the particle speed maximum, the particle-to-grid splat
// (FLIP/PIC with an optional affine term: by particle with atomics, or by face from a pool sorted by cell)
// and the normalisation of face sums. One thread per element.
#include "solver/transfer/transfer.h"

#include "solver/core/launch_shape.h"
#include "solver/pool/particle_reorder.h"
#include "solver/transfer/particle_sort.h"
#include "solver/transfer/transfer.cuh"
#include "solver/transfer/transfer_lanes.h"

#include <cstring>

namespace FluidCuda {

__global__ void kClearF(float* array, long long count) {
    const long long t = threadIndex();
    if (t < count) array[t] = 0.0f;
}

__global__ void kClearI(std::int32_t* array, long long count) {
    const long long t = threadIndex();
    if (t < count) array[t] = 0;
}

__global__ void kScaleF(float* array, long long count, float factor) {
    const long long t = threadIndex();
    if (t < count) array[t] *= factor;
}

__global__ void kCountToFloat(const std::int32_t* cellCount, float* density, long long cells) {
    const long long t = threadIndex();
    if (t < cells) density[t] = static_cast<float>(cellCount[t]);
}

// Non-negative floats order like their bit patterns, so the maximum runs on the unsigned bits. Run
// particles a thread (solver/core/launch_shape.h).
template <int Run> __global__ void kMaxSpeed(const float4* velocity, int live, std::uint32_t* word) {
    const long long first = threadIndex() * Run;
    const long long end = runEnd(first, live, Run);
    std::uint32_t bits = 0;
    for (long long t = first; t < end; ++t) {
        const float4 v = velocity[t];
        const std::uint32_t speed = __float_as_uint(sqrtf(v.x * v.x + v.y * v.y + v.z * v.z));
        bits = speed > bits ? speed : bits;
    }
    kfxBlockMax(word, bits);
}

__global__ void kP2G(const float4* position, const float4* velocity, int live, GridP grid, FaceSums sums,
                     std::int32_t* cellCount, const float* apic) {
    const long long t = threadIndex();
    if (t >= live) return;
    const float3 p = xyzOf(position[t]);
    atomicAdd(&cellCount[clampedCellOf(grid, p)], 1);
    splatParticle<FaceSum::Atomic>(grid, p, velocity[t], apic, t, sums);
}

__global__ void __launch_bounds__(kBlockThreads) kSplatFaces(SortedSplat in, int component, long long faces) {
    const long long t = threadIndex();
    if (t < faces) gatherFace(in, component, t);
}

__global__ void kCountParticles(const float4* position, int live, GridP grid, std::int32_t* cellCount) {
    const long long t = threadIndex();
    if (t < live) atomicAdd(&cellCount[clampedCellOf(grid, xyzOf(position[t]))], 1);
}

__global__ void kNormalize(float* face, const float* weight, float* saved, long long count) {
    const long long t = threadIndex();
    if (t >= count) return;
    const float velocity = normalizedFace(face[t], weight[t]);
    face[t] = velocity;
    saved[t] = velocity;
}

void countParticles(const ParticlePool& pool, const MacGrid& m, const GridP& g) {
    clearInts(m.cellCount, cellCountOf(g));
    if (pool.live > 0) KFX_LAUNCH(kCountParticles, blocksFor(pool.live), kBlockThreads)
    (pool.position, pool.live, g, m.cellCount);
}

void clearFloats(float* array, long long count) {
    if (count > 0) KFX_LAUNCH(kClearF, blocksFor(count), kBlockThreads)(array, count);
}

void clearInts(std::int32_t* array, long long count) {
    if (count > 0) KFX_LAUNCH(kClearI, blocksFor(count), kBlockThreads)(array, count);
}

void scaleFloats(float* array, long long count, float factor) {
    if (count > 0) KFX_LAUNCH(kScaleF, blocksFor(count), kBlockThreads)(array, count, factor);
}

void countToFloat(const std::int32_t* cellCount, float* density, long long cells) {
    if (cells > 0) KFX_LAUNCH(kCountToFloat, blocksFor(cells), kBlockThreads)(cellCount, density, cells);
}

float measureMaxSpeed(const ParticlePool& pool, std::uint32_t* word) {
    if (!word || pool.live <= 0 || cudaMemset(word, 0, sizeof *word) != cudaSuccess) return 0.0f;
    launchRuns<kBlockTotalRun>(pool.live, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kMaxSpeed<decltype(run)::value>, blocks, threads)(pool.velocity, pool.live, word);
    });
    std::uint32_t bits = 0;
    if (cudaMemcpy(&bits, word, sizeof bits, cudaMemcpyDeviceToHost) != cudaSuccess) return 0.0f;
    float speed;
    std::memcpy(&speed, &bits, sizeof speed);
    return speed;
}

void clearSplat(const MacGrid& m, const GridP& g) {
    clearFloats(m.faceU, uFaceCountOf(g));
    clearFloats(m.weightU, uFaceCountOf(g));
    clearFloats(m.faceV, vFaceCountOf(g));
    clearFloats(m.weightV, vFaceCountOf(g));
    clearFloats(m.faceW, wFaceCountOf(g));
    clearFloats(m.weightW, wFaceCountOf(g));
}

SortedPool splatParticles(ParticlePool& pool, const MacGrid& m, const GridP& g, ParticleSort* sort) {
    const FaceSums sums{{m.faceU, m.faceV, m.faceW}, {m.weightU, m.weightV, m.weightW}};
    if (pool.live > 0 && sort && particleSortReady(*sort, cellCountOf(g), pool.capacity)) {
        sortParticlesByCell(pool, g, m.cellCount, *sort);
        const bool inCellOrder = !sort->keepPoolOrder && reorderParticles(pool, sort->order);
        const SortedSplat in{pool.position,
                             pool.velocity,
                             pool.apicValid ? pool.apic : nullptr,
                             sort->cellStart,
                             inCellOrder ? nullptr : sort->order,
                             g,
                             sums};
#if KFX_LANE_SHAPES
        if (laneShapes()) {
            splatSortedInLanes(in);
            return SortedPool{in.cellStart, in.order};
        }
#endif
        const long long faces[3] = {uFaceCountOf(g), vFaceCountOf(g), wFaceCountOf(g)};
        for (int c = 0; c < 3; ++c)
            KFX_LAUNCH(kSplatFaces, blocksFor(faces[c]), kBlockThreads)(in, c, faces[c]);
        return SortedPool{in.cellStart, in.order};
    }
    clearInts(m.cellCount, cellCountOf(g));
    if (pool.live > 0) KFX_LAUNCH(kP2G, blocksFor(pool.live), kBlockThreads)
    (pool.position, pool.velocity, pool.live, g, sums, m.cellCount, pool.apicValid ? pool.apic : nullptr);
    return SortedPool{};
}

void normalizeFaces(const MacGrid& m, const GridP& g) {
    const long long counts[3] = {uFaceCountOf(g), vFaceCountOf(g), wFaceCountOf(g)};
    float* faces[3] = {m.faceU, m.faceV, m.faceW};
    const float* weights[3] = {m.weightU, m.weightV, m.weightW};
    float* saved[3] = {m.savedU, m.savedV, m.savedW};
    for (int c = 0; c < 3; ++c)
        KFX_LAUNCH(kNormalize, blocksFor(counts[c]), kBlockThreads)
    (faces[c], weights[c], saved[c], counts[c]);
}

} // namespace FluidCuda
