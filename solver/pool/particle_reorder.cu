// kReorderParticles, one thread per slot gathering every channel of its particle into the swap arrays, and
// the host side: which optional arrays take part, then one pointer swap per channel.
#include "solver/pool/particle_reorder.h"

#include "solver/core/launch.h"
#include "solver/pool/particle_reorder.cuh"

#include <utility>

namespace FluidCuda {

__global__ void kReorderParticles(ReorderChannels c) {
    const long long slot = threadIndex();
    if (slot < c.live) gatherParticle(c, slot);
}

namespace {

// An optional array takes part when it covers the live particles; it can only then when its swap does too.
template <class T> bool optionalTakesPart(const T* array, const T* swap, int slots, int live, bool& blocked) {
    const bool holds = array && slots >= live;
    if (holds && !swap) blocked = true;
    return holds && swap;
}

} // namespace

bool reorderParticles(ParticlePool& pool, const std::int32_t* order) {
    const int live = pool.live;
    if (live <= 0) return true;
    bool blocked = false;
    const bool ids = optionalTakesPart(pool.id, pool.idSwap, pool.capacity, live, blocked);
    const bool deformation =
        optionalTakesPart(pool.deformation, pool.deformationSwap, pool.deformationSlots, live, blocked);
    const bool apic = optionalTakesPart(pool.apic, pool.apicSwap, pool.apicSlots, live, blocked);
    const bool clusterRest =
        optionalTakesPart(pool.clusterRest, pool.clusterRestSwap, pool.clusterRestSlots, live, blocked);
    if (blocked) return false;

    const ReorderChannels c{order,
                            live,
                            pool.position,
                            pool.velocity,
                            pool.fuel,
                            pool.wetness,
                            pool.flags,
                            ids ? pool.id : nullptr,
                            deformation ? pool.deformation : nullptr,
                            apic ? pool.apic : nullptr,
                            clusterRest ? pool.clusterRest : nullptr,
                            pool.positionSwap,
                            pool.velocitySwap,
                            pool.fuelSwap,
                            pool.wetnessSwap,
                            pool.flagsSwap,
                            ids ? pool.idSwap : nullptr,
                            deformation ? pool.deformationSwap : nullptr,
                            apic ? pool.apicSwap : nullptr,
                            clusterRest ? pool.clusterRestSwap : nullptr};
    KFX_LAUNCH(kReorderParticles, blocksFor(live), kBlockThreads)(c);
    if (cudaPeekAtLastError() != cudaSuccess) return false;
    std::swap(pool.position, pool.positionSwap);
    std::swap(pool.velocity, pool.velocitySwap);
    std::swap(pool.fuel, pool.fuelSwap);
    std::swap(pool.wetness, pool.wetnessSwap);
    std::swap(pool.flags, pool.flagsSwap);
    if (ids) std::swap(pool.id, pool.idSwap);
    if (deformation) std::swap(pool.deformation, pool.deformationSwap);
    if (apic) std::swap(pool.apic, pool.apicSwap);
    if (clusterRest) std::swap(pool.clusterRest, pool.clusterRestSwap);
    return true;
}

} // namespace FluidCuda
