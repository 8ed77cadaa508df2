// A new particle of the main pool: its slot from the append counter, its stable id, and every channel a
// slot carries written afresh, so nothing of the slot's previous particle (wetness, strain, grain size,
// cluster rest offset, APIC matrix) survives into the new one. Shared by every pass that adds particles.
#pragma once

#include "solver/pool/particle_flags.h"
#include "solver/core/solver_state.h"

#include <cstdint>

namespace FluidCuda {

// The pool channels a new particle is written into. The optional arrays keep their own slot counts: a fill
// may grow the pool before the next frame step resizes them, and slots beyond their count are written then.
struct NewParticleChannels {
    float4* position;
    float4* velocity;
    float* fuel;
    float* wetness;
    std::uint32_t* flags;
    std::uint32_t* id;    // with nextId, only when ids are kept
    std::int32_t* nextId; // the next id to hand out
    float* deformation;   // 12 floats a slot, or null
    int deformationSlots;
    float* apic; // 9 floats a slot, or null
    int apicSlots;
    float4* clusterRest; // or null
    int clusterRestSlots;
    std::int32_t* counter; // the append counter
    int capacity;          // slots of the pool
};

// Grain size of a whole grain in the deformation record.
constexpr float kWholeGrain = 1.0f;

inline NewParticleChannels newParticleChannels(SolverState& s) {
    ParticlePool& pool = s.pool;
    const bool ids = pool.id && pool.nextId;
    return NewParticleChannels{pool.position,
                               pool.velocity,
                               pool.fuel,
                               pool.wetness,
                               pool.flags,
                               ids ? pool.id : nullptr,
                               ids ? pool.nextId : nullptr,
                               pool.deformation,
                               pool.deformation ? pool.deformationSlots : 0,
                               pool.apic,
                               pool.apic ? pool.apicSlots : 0,
                               pool.clusterRest,
                               pool.clusterRest ? pool.clusterRestSlots : 0,
                               s.words.counter,
                               pool.capacity};
}

// The slot of a new particle, or -1 when the pool is full (the counter still counts the attempt).
__device__ __forceinline__ int claimParticleSlot(const NewParticleChannels& c) {
    const int slot = atomicAdd(c.counter, 1);
    return slot < c.capacity ? slot : -1;
}

// Every appender (fills, shape and material emitters, and every later pass that adds particles) takes ids
// the same way: the counter's value before the increment, so the counter always holds the next id to hand
// out and no id is handed out twice in a run. Uploads move the counter past the ids they bring.
__device__ __forceinline__ std::uint32_t takeParticleId(std::int32_t* nextId) {
    return static_cast<std::uint32_t>(atomicAdd(nextId, 1));
}

// Writes the particle at slot: position with its temperature in w, velocity with its birth random in w,
// fuel and flags as given; wetness, deformation (identity F, no plastic strain, a whole grain, no stress),
// APIC matrix and cluster rest offset start empty.
// id is written only when ids are kept.
__device__ __forceinline__ void writeNewParticleWithId(const NewParticleChannels& c, int slot,
                                                       std::uint32_t id, float3 p, float temperature,
                                                       float3 v, float birthRandom, float fuel,
                                                       ParticleFlags flags) {
    c.position[slot] = make_float4(p.x, p.y, p.z, temperature);
    c.velocity[slot] = make_float4(v.x, v.y, v.z, birthRandom);
    c.fuel[slot] = fuel;
    c.wetness[slot] = 0.0f;
    c.flags[slot] = flags;
    if (c.id) c.id[slot] = id;
    if (slot < c.deformationSlots) {
        float* record = c.deformation + 12ll * slot;
        for (int i = 0; i < 12; ++i)
            record[i] = 0.0f; // an all-zero diagonal reads as the identity
        record[10] = kWholeGrain;
    }
    if (slot < c.apicSlots) {
        float* matrix = c.apic + 9ll * slot;
        for (int i = 0; i < 9; ++i)
            matrix[i] = 0.0f;
    }
    if (slot < c.clusterRestSlots) c.clusterRest[slot] = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
}

__device__ __forceinline__ void writeNewParticle(const NewParticleChannels& c, int slot, float3 p,
                                                 float temperature, float3 v, float birthRandom, float fuel,
                                                 ParticleFlags flags) {
    writeNewParticleWithId(c, slot, c.id ? takeParticleId(c.nextId) : 0u, p, temperature, v, birthRandom,
                           fuel, flags);
}

} // namespace FluidCuda
