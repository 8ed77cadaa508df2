// Per-candidate side of an ordered append to the main pool: a candidate counts the particles it would add,
// then writes them at the slots that follow from the counts before it, so the pool's order (and every sum
// later taken in slot order) is a function of the candidates alone, not of the order threads ran in.
#pragma once

#include "solver/core/list_append.cuh"
#include "solver/pool/append_order.h"
#include "solver/pool/new_particle.cuh"

#include <cstdint>

namespace FluidCuda {

// True in a counting launch, after recording that candidate t would add `wanted` particles: the candidate
// then stops.
__device__ __forceinline__ bool countingAppend(const AppendOrder& order, long long t, int wanted) {
    if (!order.wanted) return false;
    if (wanted > 0) order.wanted[t] = wanted;
    return true;
}

// The slot of candidate t's k-th particle below capacity, or -1 (the pool is full; a later k finds no room
// either). Without the arrays the counter still counts the attempt.
__device__ __forceinline__ int orderedSlot(const AppendOrder& order, std::int32_t* counter, int capacity,
                                           long long t, int k) {
    if (!order.start) {
        const int slot = atomicAdd(counter, 1);
        return slot < capacity ? slot : -1;
    }
    const long long slot = static_cast<long long>(order.base) + order.start[t] + k;
    return slot < capacity ? static_cast<int>(slot) : -1;
}

// The id of the particle appended at slot: in a writing launch the ids follow the slots from the next id
// (which moves only after the launch), else the next id taken as it comes. 0 when ids are not kept.
__device__ __forceinline__ std::uint32_t appendedId(const AppendOrder& order, const NewParticleChannels& out,
                                                    int slot) {
    if (!out.id) return 0u;
    if (!order.start) return takeParticleId(out.nextId);
    return static_cast<std::uint32_t>(*out.nextId) + static_cast<std::uint32_t>(slot - order.base);
}

// Writes candidate t's k-th new particle (see writeNewParticleWithId); false when the pool is full.
__device__ __forceinline__ bool appendNewParticle(const AppendOrder& order, const NewParticleChannels& out,
                                                  long long t, int k, float3 p, float temperature, float3 v,
                                                  float birthRandom, float fuel, ParticleFlags flags) {
    const int slot = orderedSlot(order, out.counter, out.capacity, t, k);
    if (slot < 0) return false;
    writeNewParticleWithId(out, slot, appendedId(order, out, slot), p, temperature, v, birthRandom, fuel,
                           flags);
    return true;
}

// The list form of an ordered append: candidate t is the run of elements t * PerThread onwards (below end),
// and the elements keep(element) holds for take entries base + start[t] onwards below capacity, in element
// order (write(entry, element)); keep must give the same answer in both launches. Without the arrays, the
// counter's entries as appendKept hands them out.
template <int PerThread, class Keep, class Write>
__device__ __forceinline__ void appendKeptInOrder(const AppendOrder& order, long long t, long long end,
                                                  int* counter, long long capacity, Keep keep, Write write) {
    const long long first = t * PerThread;
    if (!order.wanted && !order.start)
        return appendKept<PerThread>(first, end, counter, capacity, keep, write);
    long long kept[PerThread];
    int found = 0;
    for (int k = 0; k < PerThread && first + k < end; ++k)
        if (keep(first + k)) kept[found++] = first + k;
    if (countingAppend(order, t, found)) return;
    const long long entry = static_cast<long long>(order.base) + order.start[t];
    for (int n = 0; n < found; ++n)
        if (entry + n < capacity) write(entry + n, kept[n]);
}

} // namespace FluidCuda
