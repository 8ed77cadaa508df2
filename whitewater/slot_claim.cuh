// Births into the whitewater pool: a slot is taken from the last scan's free list through the shared claim
// cursor, so the three emitters never hand out one slot twice, and a birth writes a fresh particle.
#pragma once

#include "whitewater/whitewater_records.h"

namespace FluidCuda::whitewater {

// A free slot, or -1 when the free list is used up (the caller then stops its births for the frame).
__device__ __forceinline__ int claimSlot(const PoolSlots& pool) {
    const int j = atomicAdd(&pool.scan->claimCursor, 1);
    if (j >= pool.scan->freeCount) return -1;
    return pool.freeList[j];
}

// Age 0, the class code exactly (life fraction 0) and an unstretched shape.
__device__ __forceinline__ void writeBirth(const PoolSlots& pool, int slot, float3 p, float3 v, int cls) {
    pool.position[slot] = make_float4(p.x, p.y, p.z, 0.0f);
    pool.velocity[slot] = make_float4(v.x, v.y, v.z, static_cast<float>(cls));
    if (pool.shape) pool.shape[slot] = make_float4(1.0f, 0.0f, 0.0f, 1.0f);
}

// Claims and writes; false when no slot was left.
__device__ __forceinline__ bool giveBirth(const PoolSlots& pool, float3 p, float3 v, int cls) {
    const int slot = claimSlot(pool);
    if (slot < 0) return false;
    writeBirth(pool, slot, p, v, cls);
    return true;
}

} // namespace FluidCuda::whitewater
