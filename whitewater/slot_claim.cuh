// Births into the whitewater pool: each emitting particle's births take consecutive entries of the last
// scan's free list, from the entry the ordered hand-out gave it (see ordered_births.cuh), so no slot is
// handed out twice and which births find a slot never depends on thread order; a birth writes a fresh
// particle.
#pragma once

#include "whitewater/whitewater_records.h"

namespace FluidCuda::whitewater {

// The free-list entries of one particle's births, the next one first.
struct Births {
    PoolSlots pool;
    long long next;
};

// Age 0, the class code exactly (life fraction 0) and an unstretched shape.
__device__ __forceinline__ void writeBirth(const PoolSlots& pool, int slot, float3 p, float3 v, int cls) {
    pool.position[slot] = make_float4(p.x, p.y, p.z, 0.0f);
    pool.velocity[slot] = make_float4(v.x, v.y, v.z, static_cast<float>(cls));
    if (pool.shape) pool.shape[slot] = make_float4(1.0f, 0.0f, 0.0f, 1.0f);
}

// Takes the next entry and writes the birth into its slot; false when the free list is used up (the
// particle's further births then find none either).
__device__ __forceinline__ bool giveBirth(Births& births, float3 p, float3 v, int cls) {
    const long long entry = births.next++;
    if (entry >= births.pool.scan->freeCount) return false;
    writeBirth(births.pool, births.pool.freeList[entry], p, v, cls);
    return true;
}

} // namespace FluidCuda::whitewater
