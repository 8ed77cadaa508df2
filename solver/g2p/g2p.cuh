// The grid-to-particle update of one particle, in its fixed order: grid samples, heat, waking, the FLIP/PIC
// blend (or APIC), deformation and sand plasticity, rest calm, settle cap, granular yield, damping, the move
// and its collisions, the domain walls, falling asleep.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/forces/forces.cuh"
#include "solver/g2p/g2p_collision.cuh"
#include "solver/g2p/g2p_material.cuh"
#include "solver/g2p/g2p_plasticity.cuh"
#include "solver/g2p/g2p_sampling.cuh"

namespace FluidCuda::g2p {

// The FLIP update adds the grid's change of this substep to the particle's own velocity; PIC takes the grid
// velocity. The saved faces already hold the body accelerations, so new minus saved lacks them: they are
// added back at the particle, or FLIP particles would fall at (1 - ratio) g and a resting pool, whose
// pressure cancels gravity on the grid, would be kicked upwards by ratio g dt every substep. Cold rigid
// material leans towards PIC and loses part of its FLIP velocity.
__device__ __forceinline__ float3 blendFlipPic(const G2PParams& p, float3 position, float3 v, float3 grid,
                                               float3 saved, float heat) {
    const float3 spin = rotatingFrameAcceleration(p.frameSpin, p.frameSpinRate, position - p.framePivot, v);
    float3 flip = v + (grid - saved) + p.bodyKickDt * p.bodyAcceleration + p.dt * spin;
    float ratio = p.flipRatio;
    if (p.temperatureOn) {
        const float rigidity = coldRigidity(p, heat);
        if (rigidity > 0.0f) {
            ratio = atLeast(1.0f - rigidity, 0.02f) * p.flipRatio;
            flip = atLeast(1.0f - 3.0f * rigidity * p.dt, 0.05f) * flip;
        }
    }
    return ratio * flip + (1.0f - ratio) * grid;
}

// Resting particles (velocity w negative) fall asleep only when sleep is on and they are granular or cold.
__device__ __forceinline__ bool mayFallAsleep(const G2PParams& p, float heat) {
    return p.granular || (p.temperatureOn && heat < 0.45f);
}

// What the update of a particle carries from its new velocity to its move: done when it stays asleep, its
// position and velocity written already.
struct BlendedParticle {
    float3 start, velocity;
    float heat, restKey, gridSpeed;
    bool done;
};

// Particle t from its grid sample at its position and the saved velocity there, up to its new velocity.
__device__ __forceinline__ BlendedParticle blendParticle(const G2PParams& p, long long t,
                                                         const VelocitySample& grid, float3 saved) {
    const float4 position = p.position[t];
    const float4 velocity = p.velocity[t];
    const float3 start = xyz(position);
    const float3 before = xyz(velocity);
    float heat = position.w;
    float restKey = velocity.w; // the birth random; negative while asleep

    const float gridSpeed = length(grid.velocity);
    const int3 c = clampedCellCoordsOf(p.grid, start);
    const long long cell = cellIndex(p.grid, c.x, c.y, c.z);

    if (p.temperatureOn) heat = exchangeHeat(p, c, cell, heat);

    if (p.sleepSpeed > 0.0f && restKey < 0.0f) {
        if (gridSpeed < p.wakeSpeed && (!p.temperatureOn || heat <= 0.55f)) {
            p.position[t] = make_float4(start.x, start.y, start.z, heat);
            p.velocity[t] = make_float4(0.0f, 0.0f, 0.0f, restKey);
            return BlendedParticle{start, make_float3(0.0f, 0.0f, 0.0f), heat, restKey, gridSpeed, true};
        }
        restKey = -restKey;
    }

    const float flow = p.deformation ? advanceDeformation(p, p.deformation + 12 * t, grid.gradient) : -1.0f;
    float3 v;
    if (p.apic) {
        float* matrix = p.apic + 9 * t;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                matrix[3 * r + k] = axisOf(grid.gradient[r], k);
        v = grid.velocity;
    } else {
        v = blendFlipPic(p, start, before, grid.velocity, saved, heat);
    }
    if (flow >= 0.0f && flow < 0.9999f) v = before + flow * (v - before);
    if (p.restCalm) v = calmAtRest(v, p.grid.h, p.dt, p.cellTime);
    if (p.settleSpeed > 0.0f) v = capLength(v, p.settleSpeed);
    if (p.granular) v = granularVelocity(p, t, cell, before, v);
    v = dampAndCap(v, p.damping, p.grid.h, p.dt);
    return BlendedParticle{start, v, heat, restKey, gridSpeed, false};
}

// Where the second-order move samples the grid: half a substep along the new velocity.
__device__ __forceinline__ float3 midpointOf(const G2PParams& p, const BlendedParticle& b) {
    return b.start + (0.5f * p.dt) * b.velocity;
}

// The move of a blended particle at the velocity sampled at its midpoint (with rk2) or its own, its
// collisions, the domain walls and falling asleep; its position and velocity written.
__device__ __forceinline__ void moveParticle(const G2PParams& p, long long t, const BlendedParticle& b,
                                             float3 midpointVelocity) {
    const float3 start = b.start, v = b.velocity;
    float restKey = b.restKey;
    // The midpoint velocity is capped like the particle's own: faster moves would outrun the collision walk.
    const float3 move = p.rk2 ? capLength(midpointVelocity, speedLimit(p.grid.h, p.dt)) : v;
    const CollisionGrid cg = collisionGrid(p);
    // With no solid anywhere the walk would test every step in vain.
    Motion m = p.anySolid || cg.useFine ? collide(p, cg, start, start + p.dt * move, v, move)
                                        : Motion{start + p.dt * move, v};
    m = keepInDomain(p, m);

    if (p.sleepSpeed > 0.0f && restKey > 0.0f && mayFallAsleep(p, b.heat) &&
        dot(m.velocity, m.velocity) < p.sleepSpeed * p.sleepSpeed && b.gridSpeed < 0.7f * p.wakeSpeed) {
        restKey = -restKey;
        m.velocity = make_float3(0.0f, 0.0f, 0.0f);
    }
    p.position[t] = make_float4(m.position.x, m.position.y, m.position.z, b.heat);
    p.velocity[t] = make_float4(m.velocity.x, m.velocity.y, m.velocity.z, restKey);
}

// Particle t from its grid sample at its position and the saved velocity there.
__device__ __forceinline__ void updateSampledParticle(const G2PParams& p, long long t,
                                                      const VelocitySample& grid, float3 saved) {
    const BlendedParticle b = blendParticle(p, t, grid, saved);
    if (b.done) return;
    moveParticle(p, t, b,
                 p.rk2 ? sampleVelocity(p.faceU, p.faceV, p.faceW, p.grid, midpointOf(p, b)) : b.velocity);
}

// Particle t alone: its grid sample on its own stencils, with the gradient where APIC or the deformation
// wants it, then its update.
__device__ __forceinline__ void updateParticle(const G2PParams& p, long long t) {
    const float* const faces[3] = {p.faceU, p.faceV, p.faceW};
    const float* const savedFaces[3] = {p.savedU, p.savedV, p.savedW};
    const StaggeredStencil stencils = staggeredStencil(p.grid, xyz(p.position[t]));
    float3 saved;
    if (p.deformation || p.apic)
        updateSampledParticle(
            p, t, sampleOnStencils<true>(faces, savedFaces, stencils, 1.0f / p.grid.h, &saved), saved);
    else
        updateSampledParticle(
            p, t, sampleOnStencils<false>(faces, savedFaces, stencils, 1.0f / p.grid.h, &saved), saved);
}

} // namespace FluidCuda::g2p
