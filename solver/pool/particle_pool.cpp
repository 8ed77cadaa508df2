// Growth of the main particle pool: capacity doubles from 65,536 up to the config's ceiling, the live
// particles move over unchanged, and a failed growth leaves the old pool exactly as it was.
#include "solver/pool/particle_channels.h"
#include "solver/solver.h"

#include <algorithm>

namespace FluidCuda {
namespace {

template <class T> bool allocateZeroed(T*& ptr, long long count) {
    return deviceAlloc(ptr, count) == cudaSuccess && deviceZero(ptr, count) == cudaSuccess;
}

// Every channel at slots elements; the 4-byte channels zeroed (the float4 ones are written before use).
bool allocateChannels(ParticlePool& pool, long long slots, bool keepIds) {
    for (auto channel : kVectorChannels)
        if (deviceAlloc(pool.*channel, slots) != cudaSuccess) return false;
    for (auto channel : kScalarChannels)
        if (!allocateZeroed(pool.*channel, slots)) return false;
    const int wordChannels = keepIds ? 4 : 2;
    for (int c = 0; c < wordChannels; ++c)
        if (!allocateZeroed(pool.*kWordChannels[c], slots)) return false;
    return true;
}

template <class T> bool copyChannel(T* to, const T* from, long long count) {
    return !from || !to || cudaMemcpy(to, from, bytesOf<T>(count), cudaMemcpyDeviceToDevice) == cudaSuccess;
}

// Main arrays only (even table entries); a channel missing on either side is skipped.
bool copyLiveParticles(ParticlePool& to, const ParticlePool& from, long long count) {
    for (int c = 0; c < 4; c += 2) {
        if (!copyChannel(to.*kVectorChannels[c], from.*kVectorChannels[c], count) ||
            !copyChannel(to.*kScalarChannels[c], from.*kScalarChannels[c], count) ||
            !copyChannel(to.*kWordChannels[c], from.*kWordChannels[c], count))
            return false;
    }
    return true;
}

template <class T, std::size_t N>
void moveChannels(ParticlePool& to, ParticlePool& from, T* ParticlePool::*const (&channels)[N]) {
    for (auto channel : channels) {
        to.*channel = from.*channel;
        from.*channel = nullptr;
    }
}

} // namespace
} // namespace FluidCuda

bool growParticlePool(int request, bool copyLive) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    ParticlePool& pool = s.pool;
    const int ceiling = std::max(1, s.config.maxParticles);
    request = std::clamp(request, 1, ceiling);
    if (pool.capacity >= request && pool.position) return true;

    long long slots = pool.capacity > 0 ? pool.capacity : kPoolGrowthStart;
    while (slots < request)
        slots *= 2;
    slots = std::max<long long>(std::min<long long>(ceiling, slots), request);

    ParticlePool grown;
    // A failed copy would lose particles, so it fails the growth just as an allocation does.
    if (!allocateChannels(grown, slots, s.config.keepIds != 0) ||
        (copyLive && pool.position && !copyLiveParticles(grown, pool, std::min(pool.live, pool.capacity)))) {
        freeParticleChannels(grown);
        cudaGetLastError();
        return pool.capacity > 0;
    }
    freeParticleChannels(pool);
    moveChannels(pool, grown, kVectorChannels);
    moveChannels(pool, grown, kScalarChannels);
    moveChannels(pool, grown, kWordChannels);
    pool.capacity = static_cast<int>(slots);
    deviceFree(pool.clusterRest);
    pool.clusterRestSlots = 0;
    return true;
}
