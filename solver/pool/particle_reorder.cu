// kReorderParticles, one thread per slot gathering the double-buffered channels of its particle into their
// swaps, then kGatherRecordPart / kPutBackRecordPart moving the optional records through one scratch array;
// and the host side: one pointer swap per double-buffered channel, then the records part after part.
#include "solver/pool/particle_reorder.h"

#include "solver/core/launch.h"
#include "solver/pool/particle_reorder.cuh"

#include <algorithm>
#include <utility>

namespace FluidCuda {

__global__ void kReorderParticles(ReorderChannels c) {
    const long long slot = threadIndex();
    if (slot < c.live) gatherParticle(c, slot);
}

__global__ void kGatherRecordPart(RecordPart r) {
    const long long slot = threadIndex();
    if (slot < r.live) gatherRecordPart(r, slot);
}

__global__ void kPutBackRecordPart(RecordPart r) {
    const long long slot = threadIndex();
    if (slot < r.live) putBackRecordPart(r, slot);
}

namespace {

// Every record of an optional array that covers the live particles, in parts of up to four floats: each
// part is gathered whole into scratch before any slot of the array is written.
void reorderRecords(float* record, int floatsPerParticle, int slots, const std::int32_t* order, int live,
                    float4* scratch) {
    if (!record || slots < live) return;
    for (int first = 0; first < floatsPerParticle; first += kRecordPartFloats) {
        const RecordPart part{order,
                              live,
                              record,
                              floatsPerParticle,
                              first,
                              std::min(kRecordPartFloats, floatsPerParticle - first),
                              scratch};
        KFX_LAUNCH(kGatherRecordPart, blocksFor(live), kBlockThreads)(part);
        KFX_LAUNCH(kPutBackRecordPart, blocksFor(live), kBlockThreads)(part);
    }
}

} // namespace

bool reorderParticles(ParticlePool& pool, const std::int32_t* order) {
    const int live = pool.live;
    if (live <= 0) return true;
    const bool ids = pool.id && pool.idSwap;
    const ReorderChannels c{order,
                            live,
                            pool.position,
                            pool.velocity,
                            pool.fuel,
                            pool.wetness,
                            pool.flags,
                            ids ? pool.id : nullptr,
                            pool.positionSwap,
                            pool.velocitySwap,
                            pool.fuelSwap,
                            pool.wetnessSwap,
                            pool.flagsSwap,
                            ids ? pool.idSwap : nullptr};
    KFX_LAUNCH(kReorderParticles, blocksFor(live), kBlockThreads)(c);
    if (cudaPeekAtLastError() != cudaSuccess) return false;
    std::swap(pool.position, pool.positionSwap);
    std::swap(pool.velocity, pool.velocitySwap);
    std::swap(pool.fuel, pool.fuelSwap);
    std::swap(pool.wetness, pool.wetnessSwap);
    std::swap(pool.flags, pool.flagsSwap);
    if (ids) std::swap(pool.id, pool.idSwap);

    // The positions' old array now holds nothing the pool needs: it is the records' scratch.
    float4* scratch = pool.positionSwap;
    reorderRecords(pool.deformation, 12, pool.deformationSlots, order, live, scratch);
    reorderRecords(pool.apic, 9, pool.apicSlots, order, live, scratch);
    reorderRecords(reinterpret_cast<float*>(pool.clusterRest), 4, pool.clusterRestSlots, order, live, scratch);
    return true;
}

} // namespace FluidCuda
